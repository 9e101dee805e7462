// Appends one line to a log file that tests read while the helper program
// still runs (opened and closed per line, shared for reading and deleting).
#pragma once

#include <windows.h>

#include <cstring>

#include "suitelib/owners.h"

inline void AppendLine(const char* path, const char* line) {
  suite::FileHandle file(CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.get(), line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
}
