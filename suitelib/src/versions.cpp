// File version queries: read a file's version resource and give its version
// string or the text of its fixed version numbers.
#include "suitelib/versions.h"

#include <windows.h>

#include "suitelib/module.h"
#include "suitelib/owners.h"
#include "suitelib/probes.h"
#include "suitelib/shared_paths.h"
#include "suitelib/versions_rules.h"

namespace {

enum class Directory { kSystem, kWindows, kCurrent };

// What one query looks up: the string values in order (null entries are
// skipped) and whether the fixed numbers are the product's.
struct Lookup {
  const char* first;
  const char* second;
  bool product;
};

constexpr Lookup kFileVersion = {"\\StringFileInfo\\040904B0\\FileVersion",
                                 "\\StringFileInfo\\040904e4\\FileVersion", false};
constexpr Lookup kFileVersionOneBlock = {"\\StringFileInfo\\040904B0\\FileVersion", nullptr, false};
constexpr Lookup kCurrentDirFileVersion = {"\\StringFileInfo\\040904B0\\FileVersion",
                                           "\\StringFileInfo\\040904E4\\FileVersion", false};
constexpr Lookup kProductVersion = {"\\StringFileInfo\\040904B0\\ProductVersion",
                                    "\\StringFileInfo\\040904e4\\ProductVersion", true};

void LoadFailureText(char* text, int size) {
  // A size of 0 would make LoadString hand out a pointer instead of a copy.
  if (size > 0) LoadStringA(ModuleInstance, IDS_VERSION_UNKNOWN, text, size);
}

// Copies the string value at subBlock into text; 1 copied, 0 not there,
// -1 there but too long for the buffer.
int CopyStringValue(void* data, const char* subBlock, char* text, int size) {
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data, subBlock, reinterpret_cast<void**>(&value), &length) || !value) return 0;
  return CopyTextBounded(text, static_cast<std::size_t>(size), value, length) ? 1 : -1;
}

// Steps common to every query, on a composed full path; true when text
// holds the version.
bool QueryVersion(const char* path, const Lookup& lookup, char* text, int size) {
  DWORD handle = 0;
  const DWORD infoSize = GetFileVersionInfoSizeA(path, &handle);
  if (infoSize == 0) {
    LoadFailureText(text, size);
    return false;
  }
  suite::GlobalMemory block(GlobalAlloc(GHND, infoSize));
  if (!block) return false;
  suite::GlobalLockScope locked(block.get());
  if (!locked) return false;
  void* data = locked.get();

  if (!GetFileVersionInfoA(path, 0, infoSize, data)) {
    LoadFailureText(text, size);
    return false;
  }
  // The first value found decides; a text too long for the buffer fails
  // rather than being cut or overrunning it.
  int found = size > 0 ? CopyStringValue(data, lookup.first, text, size) : -1;
  if (found == 0 && lookup.second) found = CopyStringValue(data, lookup.second, text, size);
  if (found == 0) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data, "\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
      const DWORD ms = lookup.product ? fixed->dwProductVersionMS : fixed->dwFileVersionMS;
      const DWORD ls = lookup.product ? fixed->dwProductVersionLS : fixed->dwFileVersionLS;
      found = FormatFixedVersion(text, static_cast<std::size_t>(size), ms, ls) ? 1 : -1;
    }
  }
  if (found == 1) return true;
  LoadFailureText(text, size);
  return false;
}

// Composes directory + separator + name and queries it; false with the
// buffer unchanged when the directory is missing or the path would not fit.
bool QueryIn(Directory directory, const char* separator, const char* name, const Lookup& lookup, char* text,
            int size) {
  char folder[LONG_PATH_SIZE];
  DWORD status = ERROR_PATH_NOT_FOUND;
  switch (directory) {
    case Directory::kSystem: status = suite::SystemFolder(folder, MAX_PATH); break;
    case Directory::kWindows: status = suite::WindowsFolder(folder, MAX_PATH); break;
    case Directory::kCurrent: status = suite::CurrentFolder(folder, MAX_PATH); break;
  }
  if (status != ERROR_SUCCESS) return false;
  char path[SHORT_PATH_SIZE];
  if (!JoinTexts(path, sizeof path, folder, separator, name)) return false;
  return QueryVersion(path, lookup, text, size);
}

}  // namespace

int GetSystemFileVersionOneBlock(const char* name, char* text, int size) {
  return QueryIn(Directory::kSystem, "", name, kFileVersionOneBlock, text, size) ? 1 : 0;
}

int GetSystemFileVersion(const char* name, char* text, int size) {
  return QueryIn(Directory::kSystem, "", name, kFileVersion, text, size) ? 1 : 0;
}

int GetSystemProductVersion(const char* name, char* text, int size) {
  return QueryIn(Directory::kSystem, "", name, kProductVersion, text, size) ? 1 : 0;
}

int GetWindowsFileVersion(const char* name, char* text, int size) {
  return QueryIn(Directory::kWindows, "", name, kFileVersion, text, size) ? 1 : 0;
}

int GetCurrentDirFileVersion(const char* name, char* text, int size) {
  return QueryIn(Directory::kCurrent, "\\", name, kCurrentDirFileVersion, text, size) ? 1 : 0;
}

int GetCodedFileVersion(PathCode code, const char* name, char* text, int size) {
  if (code < SystemDir || code > TemberDir) return 0;
  return QueryIn(Directory::kSystem, PathCodeText(code), name, kFileVersion, text, size) ? 1 : 0;
}
