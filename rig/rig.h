// What the tests, the tools and the benchmark share for running the suite's
// programs under Wine: Windows paths of build outputs, scratch folders and
// whole files, Windows release emulation and child processes. The releases'
// table beside it (releases.h) is the kit's runner's too.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "suitelib/owners.h"

namespace rig {

// The Windows form (Z:\...) of a Unix path.
std::string WindowsPath(const std::string& unixPath);

// Whether this process runs under Wine (releases::WineVersion: ntdll exports
// wine_get_version there; a real Windows has no such export, 95 to ME no
// ntdll exports at all), unless SUITE_AS_REAL_WINDOWS is set.
bool OnWine();

// Whether this program is the only test program at work on the machine:
// on a real Windows and in the test kit under Wine alike (the kit's runner
// starts one program at a time, from a folder that is no build folder);
// not for a program of the build tree under Wine, which ctest runs beside
// others in one prefix. Only a program that runs alone guards the suite's
// installed files and removes what tests share (a parent key, the suite's
// folders): in a shared prefix another test may be about to use them.
bool RunsAlone();

// A file of the build by its path relative to the build folder, as the
// build's definitions give it (e.g. "translator/regmigrate.exe"): the file
// of that name beside this program when there is one (the test kit's one
// flat folder), else the file in the build folder. That folder is found when
// the program runs (BuildFolder), so that no path of the build is compiled
// into a test program: two builds of one commit in different folders give
// the same programs, and the same kit.
std::string BuiltFile(const std::string& buildPath);
// The build folder (Windows path, no trailing backslash): the nearest folder
// above this program that holds CMakeCache.txt; empty where there is none
// (the kit's folder).
const std::string& BuildFolder();

// A stand-in or helper program of the build, by file name (e.g.
// "fakeproc.exe"): beside this program, else in the build's helper folder.
std::string HelperProgram(const char* fileName);
// A program of the tools folder, by file name (e.g. "regdump.exe"): beside
// this program, else in the build's tools folder.
std::string ToolProgram(const char* fileName);

// A fresh, empty scratch folder named by tag (Windows path, no trailing
// backslash). Made anew on every call. For a program of the build tree
// they lie in the build's scratch folder; elsewhere (the test kit, on a
// real Windows or in a Wine prefix) in this process's folder below the
// temporary folder's HaldrunKitScratch (ScratchRoot), which is removed with
// everything in it when the program ends.
std::string ScratchFolder(const std::string& tag);
std::string ScratchRoot();

// Whether a file or folder of that path exists.
bool Exists(const std::string& path);
// Deletes a folder with everything in it (read-only entries and folders too).
void RemoveTree(const std::string& folder);
// Copies a file; false on failure. The copy is the test's own and never
// read-only, whatever the original (a kit copied from a CD is read-only
// throughout), so that its clean-up can delete it.
bool CopyFileTo(const std::string& from, const std::string& to);
// Writes a whole file; false on failure.
bool WriteWholeFile(const std::string& path, const std::string& content);
// Reads a whole file; empty when missing.
std::string ReadWholeFile(const std::string& path);

// Makes programs of this file name see the given Windows release from their
// next start: "win95", "win98", "winme", "nt40", "win2k", "winxp". An empty
// release removes the setting. That is Wine's setting (AppDefaults): on a
// real Windows only its own release can be had (true), any other gives
// false, and nothing is written. A setting that is not removed again is
// removed when this program ends.
bool EmulateRelease(const std::string& programFileName, const std::string& release);

// The release this program runs on, as EmulateRelease names them; empty for
// any other (Wine's default is Windows 7).
std::string ThisRelease();

// A started child process; ended (if still running) and closed when dropped.
class Child {
 public:
  Child() = default;
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;

  // Starts program (a full path) with the given argument text. When
  // captureOutput is set, the child's standard output and error go to a pipe
  // that Output() reads. environment, when not empty, is the list of
  // NAME=value strings the child gets instead of ours.
  bool Start(const std::string& program, const std::string& arguments = "",
             bool captureOutput = false, const std::vector<std::string>& environment = {});

  // Waits up to timeoutMs; true when the child has ended.
  bool Wait(DWORD timeoutMs);
  bool Running() const;
  // The exit code (full 32 bits); STILL_ACTIVE while running.
  DWORD ExitCode() const;
  // Ends the child with the given code.
  void Kill(UINT exitCode = 99);
  // Everything the child wrote so far (reads until the pipe ends when the
  // child has ended).
  std::string Output();

  DWORD Id() const { return id_; }
  HANDLE Handle() const { return process_.get(); }

 private:
  void Close();
  suite::KernelHandle process_;
  suite::KernelHandle output_;
  DWORD id_ = 0;
};

// Runs a program to its end (or kills it after timeoutMs); gives its exit
// code, or 0xFFFFFFFF when it could not start or did not end in time.
DWORD RunProgram(const std::string& program, const std::string& arguments = "", DWORD timeoutMs = 60000,
                 std::string* output = nullptr, const std::vector<std::string>& environment = {});

// Polls until predicate() holds or timeoutMs passes; gives the last answer.
template <typename Predicate>
bool WaitUntil(Predicate predicate, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (predicate()) return true;
    if (GetTickCount() - start >= timeoutMs) return predicate();
    Sleep(20);
  }
}

}  // namespace rig
