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

// Whether this program runs on Windows 95, 98 or ME (the platform of the
// release it sees: under Wine, the one emulated for it).
bool On95Family();

// A function of a system DLL that this program has loaded, looked up when
// it runs, so that the program does not import it; null where the release
// lacks it.
template <typename Function>
Function LoadedFunction(const char* dll, const char* name) {
  const HMODULE module = GetModuleHandleA(dll);
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Whether a handle of this process is open: it can be duplicated (the
// handle's flags are NT's; 95 to ME answer that query with a failure).
bool HandleIsOpen(HANDLE handle);

// Starts a thread of this process running function(parameter); null on
// failure. Its identifier is taken, as 95 to ME require (without a place
// for it, they start no thread).
HANDLE StartThread(LPTHREAD_START_ROUTINE function, void* parameter);

// Hands back the profile file that 95 to ME keep cached (the last one the
// profile functions used: until then they read and write that copy, not
// the file), so that a file written or deleted around them next is what they
// read. Call it before touching such a file directly; elsewhere it does no
// harm.
void FlushProfileCache();

// The system directory, and the temporary folder with its trailing
// backslash, as the system gives them.
std::string SystemDir();
std::string TempDir();
// A Win32 status (a registry call's result or GetLastError) by its name, for
// failure messages: "ERROR_ACCESS_DENIED" rather than 5.
std::string StatusText(LONG status);

// Deletes a registry key with all its subkeys (a missing key is fine), with
// calls that NT 4.0 and 95 have (no RegDeleteTree).
void DeleteRegistryTree(HKEY root, const std::string& path);
// Deletes root\path when it holds neither values nor subkeys.
void DeleteKeyIfEmpty(HKEY root, const std::string& path);
// Creates (or opens) parent\name below HKEY_LOCAL_MACHINE through the UTF-16
// call, which takes a name of any characters (parent is ASCII); key holds it
// on success. On 95 to ME, whose registry holds names in the ANSI code page
// only, through the ANSI call: false for a name that code page cannot hold.
bool CreateWideSubkey(const std::string& parent, const std::wstring& name, suite::RegKey* key);
// A UTF-16 text in the ANSI code page; empty when that cannot hold all of it
// (a best fit, such as a full-width digit for an ASCII one, holds nothing).
std::string InAnsiCodePage(const std::wstring& text);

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
