// Test support shared by every test program: the rig's child processes,
// scratch folders, paths and release emulation, and what only tests need.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "rig.h"
#include "suitelib/owners.h"

namespace suite_test {

// The rig's helpers under the names the tests know them by.
using rig::BuiltFile;
using rig::Child;
using rig::CopyFileTo;
using rig::EmulateRelease;
using rig::Exists;
using rig::HelperProgram;
using rig::OnWine;
using rig::ReadWholeFile;
using rig::RemoveTree;
using rig::RunsAlone;
using rig::RunProgram;
using rig::ScratchFolder;
using rig::ScratchRoot;
using rig::ThisRelease;
using rig::ToolProgram;
using rig::WaitUntil;
using rig::WindowsPath;
using rig::WriteWholeFile;

// The system directory, and the temporary folder with its trailing
// backslash, as the system gives them.
std::string SystemDir();
std::string TempDir();
// A Win32 status (a registry call's result or GetLastError) by its name, for
// failure messages: "ERROR_ACCESS_DENIED" rather than 5.
std::string StatusText(LONG status);

// Deletes a registry key with all its subkeys (a missing key is fine), with
// calls that NT 4.0 has (no RegDeleteTree).
void DeleteRegistryTree(HKEY root, const std::string& path);
// Deletes root\path when it holds neither values nor subkeys.
void DeleteKeyIfEmpty(HKEY root, const std::string& path);
// Creates (or opens) parent\name below HKEY_LOCAL_MACHINE through the UTF-16
// call, which takes a name of any characters (parent is ASCII); key holds it
// on success.
bool CreateWideSubkey(const std::string& parent, const std::wstring& name, suite::RegKey* key);

// Whether the build's tests set this program's time zone: under Wine, the
// TZ of its Unix process (ENV TZ=... in the CMake files). Started otherwise
// (the test kit, a real Windows) the zone is the machine's own.
bool ZoneSetByTheBuild();

// For a test that needs a process of its own (what the library looks up
// once per process): true when the test may go on here, because it is the
// only one this process runs; otherwise the test is run again, alone, in a
// child process of this program, its failure reported here, and false.
bool AloneInThisProcess();

// The message box or dialog that the process shows (a visible top-level
// window of the dialog class it owns), or null while it shows none. A
// message box is built hidden, so it is found only once complete. With a
// phrase, only a dialog whose texts (its own and its controls', one per
// line, given in texts) hold the phrase counts.
HWND VisibleDialogOf(DWORD processId, const char* phrase = nullptr, std::string* texts = nullptr);

}  // namespace suite_test

// Skips the rest of a test on a real Windows (not Wine), saying why: for
// what only Wine gives (its release faking, its facts, its own processes).
#define SUITE_SKIP_UNLESS_WINE(reason) \
  do {                                 \
    if (!suite_test::OnWine()) GTEST_SKIP() << "not under Wine: " << (reason); \
  } while (0)
