// What the kit's end-to-end programs share. They are built on the shipped
// programs' own start-up (no C runtime DLL), so that they run on every
// release, plain Windows 95 included: checks that print one line each to
// standard output (the runner's pipe), the program beside this one, child
// processes, and the registry keys of a test. The exit code is 0 when every
// check passed, 1 otherwise.
#pragma once

#include <windows.h>

#include "suitelib/owners.h"

namespace e2e {

// Writes text to standard output (nothing when there is none).
inline void Print(const char* text) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(out, text, static_cast<DWORD>(lstrlenA(text)), &written, nullptr);
}

// The checks of one program and their count.
class Checks {
 public:
  explicit Checks(const char* program) : program_(program) {}

  // One check: "ok   what" or "FAIL what: detail".
  bool That(bool passed, const char* what, const char* detail = "") {
    ++count_;
    if (!passed) ++failed_;
    char line[600];
    wsprintfA(line, passed ? "ok   %s\r\n" : "FAIL %s%s%s\r\n", what, *detail ? ": " : "", detail);
    Print(line);
    return passed;
  }

  // A skipped part, with the reason.
  void Skip(const char* what, const char* reason) {
    char line[600];
    wsprintfA(line, "skip %s: %s\r\n", what, reason);
    Print(line);
  }

  // The closing line; the exit code.
  int End() const {
    char line[200];
    wsprintfA(line, "%s: %d checks, %d failed\r\n", program_, count_, failed_);
    Print(line);
    return failed_ == 0 ? 0 : 1;
  }

 private:
  const char* program_;
  int count_ = 0;
  int failed_ = 0;
};

// The full path of a file beside this program; false when it does not fit.
inline bool Beside(const char* fileName, char* path, DWORD size) {
  const DWORD length = GetModuleFileNameA(nullptr, path, size);
  if (length == 0 || length >= size) return false;
  DWORD folder = length;
  while (folder > 0 && path[folder - 1] != '\\' && path[folder - 1] != '/') --folder;
  if (folder + static_cast<DWORD>(lstrlenA(fileName)) + 1 > size) return false;
  lstrcpyA(path + folder, fileName);
  return true;
}

// The program of that file name beside this one (the kit's flat folder),
// else the build's (built, its path relative to the build folder, which is
// the nearest folder above this program that holds CMakeCache.txt: no path
// of the build is compiled in). path holds what was looked for when neither
// exists.
inline bool FindProgram(const char* fileName, const char* built, char* path, DWORD size) {
  if (Beside(fileName, path, size) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
  if (!Beside("", path, size)) return false;
  for (DWORD end = static_cast<DWORD>(lstrlenA(path)); end > 1;) {
    // path[0, end) is a folder with its backslash; try the one above next.
    --end;
    while (end > 0 && path[end - 1] != '\\') --end;
    if (end == 0 || end + 16 + static_cast<DWORD>(lstrlenA(built)) > size) return false;
    lstrcpyA(path + end, "CMakeCache.txt");
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) continue;
    lstrcpyA(path + end, built);
    for (char* c = path + end; *c != '\0'; ++c) {
      if (*c == '/') *c = '\\';
    }
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
  }
  return false;
}

// FindProgram as the program's first check; false when it is not found.
inline bool FoundProgram(Checks& checks, const char* fileName, const char* built, char* path, DWORD size) {
  char what[MAX_PATH];
  wsprintfA(what, "%s beside this program or in the build", fileName);
  return checks.That(FindProgram(fileName, built, path, size), what, path);
}

// Runs program (a full path) with no arguments, waits up to timeoutMs and
// gives its exit code; 0xFFFFFFFF when it could not start or was ended for
// taking too long. *elapsedMs, when given, is how long it ran.
inline DWORD Run(const char* program, DWORD timeoutMs, DWORD* elapsedMs = nullptr) {
  char commandLine[MAX_PATH + 3];
  wsprintfA(commandLine, "\"%s\"", program);
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info;
  const DWORD start = GetTickCount();
  if (!CreateProcessA(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return 0xFFFFFFFF;
  const suite::KernelHandle process = suite::ProcessOf(info);
  DWORD code = 0xFFFFFFFF;
  if (WaitForSingleObject(process.get(), timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.get(), &code);
  } else {
    TerminateProcess(process.get(), 0xFFFFFFFF);
    WaitForSingleObject(process.get(), 5000);
  }
  if (elapsedMs != nullptr) *elapsedMs = GetTickCount() - start;
  return code;
}

// root\path opened with that access; empty when it does not open.
inline suite::RegKey OpenKey(HKEY root, const char* path, REGSAM access) {
  suite::RegKey key;
  suite::KeepIfSucceeded(key, RegOpenKeyExA(root, path, 0, access, key.put()));
  return key;
}

// Deletes root\path with every subkey below it (a missing key is fine),
// one subkey at a time: RegDeleteKeyA deletes a key with subkeys on the 95
// family only.
inline void DeleteTree(HKEY root, const char* path) {
  if (const suite::RegKey key = OpenKey(root, path, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE)) {
    for (;;) {
      char name[MAX_PATH];
      DWORD length = sizeof name;
      if (RegEnumKeyExA(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      char child[2 * MAX_PATH + 2];
      if (lstrlenA(path) + 1 + lstrlenA(name) >= static_cast<int>(sizeof child)) break;
      wsprintfA(child, "%s\\%s", path, name);
      DeleteTree(root, child);
      if (OpenKey(root, child, KEY_QUERY_VALUE)) break;  // could not be deleted: stop rather than loop
    }
  }
  RegDeleteKeyA(root, path);
}

// Whether HKEY_LOCAL_MACHINE\path exists.
inline bool KeyExists(const char* path) { return OpenKey(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE).valid(); }

// Whether HKEY_LOCAL_MACHINE\path holds neither values nor subkeys.
inline bool KeyIsEmpty(const char* path) {
  const suite::RegKey key = OpenKey(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE);
  if (!key) return false;
  DWORD subkeys = 1, values = 1;
  const LONG status = RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                       nullptr, nullptr, nullptr, nullptr);
  return status == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

}  // namespace e2e
