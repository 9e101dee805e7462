// Appends one line to a log file that tests read while the helper program
// still runs (opened and closed per line, shared for reading, on NT also for
// deleting).
#pragma once

#include <windows.h>

#include <cstring>

#include "suitelib/owners.h"

// Opened for writing and written at the end: the right to append alone
// (FILE_APPEND_DATA) is NT's, which 95 to ME do not have, and a handle
// with only that right is not written at the end on every implementation.
// One writer at a time (a second waits for the first to close), so that two
// copies of a helper that log to one file never write at the same end.
// 95 to ME know no sharing for deleting.
inline void AppendLine(const char* path, const char* line) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  const bool family95 = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  const DWORD share = FILE_SHARE_READ | (family95 ? 0 : FILE_SHARE_DELETE);
  suite::FileHandle file;
  for (int attempt = 0; attempt < 500; ++attempt) {
    file.reset(CreateFileA(path, GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file || GetLastError() != ERROR_SHARING_VIOLATION) break;
    Sleep(10);
  }
  if (!file) return;
  if (SetFilePointer(file.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
    return;
  DWORD written = 0;
  WriteFile(file.get(), line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
}
