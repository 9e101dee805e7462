// What the library's areas ask the running system, in one place: its
// folders, whether a path exists, its version record, and functions that
// some releases lack, looked up at run time. Private to the library and the
// suite's own programs; never installed.
//
// Every probe is inline: a program imports only the system functions of the
// probes it calls (one shared object file would bring in the imports of all
// of them, and restarter must import no folder function).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>

#include "suitelib/shared_paths.h"

namespace suite {

namespace probe_detail {

// The status of a folder query that answered length for a buffer of size.
// A query that gave nothing is never taken for success, whatever the last
// error says.
inline DWORD FolderStatus(DWORD length, DWORD size) {
  if (length == 0) {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_PATH_NOT_FOUND;
  }
  return length < size ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER;
}

}  // namespace probe_detail

// The system, Windows, current or temporary folder into out, which holds
// size characters with the NUL, as the system gives it (the temporary
// folder with its trailing backslash). ERROR_SUCCESS, or the system's error
// when it gives none, or ERROR_INSUFFICIENT_BUFFER when the folder does not
// fit; out is then not to be used.
inline DWORD SystemFolder(char* out, UINT size) {
  return probe_detail::FolderStatus(GetSystemDirectoryA(out, size), size);
}
inline DWORD WindowsFolder(char* out, UINT size) {
  return probe_detail::FolderStatus(GetWindowsDirectoryA(out, size), size);
}
inline DWORD CurrentFolder(char* out, DWORD size) {
  return probe_detail::FolderStatus(GetCurrentDirectoryA(size, out), size);
}
inline DWORD TempFolder(char* out, DWORD size) { return probe_detail::FolderStatus(GetTempPathA(size, out), size); }

// current directory + "\" + name into out: ERROR_SUCCESS, or the system's
// error when it gives no current directory, or ERROR_INSUFFICIENT_BUFFER
// when the directory does not fit LONG_PATH_SIZE or the path does not fit
// out. A lookup of the current directory, else the update folder, takes the
// file as missing on the system's error and ends, touching no file, on the
// last: a copy there never stands in for one that could not be looked at.
template <std::size_t N>
DWORD CurrentFolderPath(char (&out)[N], const char* name) {
  char folder[LONG_PATH_SIZE];
  const DWORD status = CurrentFolder(folder, sizeof folder);
  if (status != ERROR_SUCCESS) return status;
  return JoinTexts(out, N, folder, "\\", name) ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER;
}

// Whether a file or folder of that path exists.
inline bool PathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The system's version record, cleared before the query, so a failed query
// leaves platform id 0 and version 0.0. False when the query failed.
// Windows 95 and NT 4.0 accept only the record of their day.
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA of Windows 95 and NT 4.0");
inline bool QueryVersion(OSVERSIONINFOA& info) {
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) != FALSE;
}

// A function of a loaded module by name, or null when the module or the
// function is missing. Fn names the function's own declaration, as in
// LookUp<decltype(&::CreateToolhelp32Snapshot)>(kernel, "CreateToolhelp32Snapshot"):
// naming a function in decltype does not import it, so the program still
// loads on the releases that lack it.
template <class Fn>
Fn LookUp(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // Through the generic function pointer type: the conversion is then not
  // taken for a mismatch of signatures.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace suite
