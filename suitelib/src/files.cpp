// Suite folders and file operations: everything addressed relative to the
// system directory, the Windows directory or the current directory.
#include "suitelib/files.h"

#include <windows.h>

#include "suitelib/probes.h"
#include "suitelib/shared_paths.h"

namespace {

// The system or Windows directory; false when the platform gives none or
// one that does not fit.
bool SystemDirectory(char (&out)[MAX_PATH]) { return suite::SystemFolder(out, MAX_PATH) == ERROR_SUCCESS; }

bool WindowsDirectory(char (&out)[MAX_PATH]) { return suite::WindowsFolder(out, MAX_PATH) == ERROR_SUCCESS; }

// system directory + folder + "\" + name (folder without trailing backslash).
template <std::size_t N>
bool SystemSubPath(char (&out)[N], const char* folder, const char* name) {
  char system[MAX_PATH];
  return SystemDirectory(system) && JoinTexts(out, N, system, folder, "\\", name);
}

// system directory + the code's text + name; false for a code naming no folder.
bool CodedPath(char (&out)[SHORT_PATH_SIZE], PathCode code, const char* name) {
  const char* text = PathCodeText(code);
  char system[MAX_PATH];
  return text && SystemDirectory(system) && JoinTexts(out, sizeof out, system, text, name);
}

// Deletes an existing file, clearing its read-only attribute first; false
// when the path does not exist.
bool DeleteExisting(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  return DeleteFileA(path) != FALSE;
}

// Starts the program at path with no arguments. The path is quoted so that
// a folder name with blanks never starts another program.
int StartProgram(const char* path) {
  char command[LONG_PATH_SIZE + 2];
  if (!JoinTexts(command, sizeof command, "\"", path, "\"")) return 0;
  return static_cast<int>(WinExec(command, SW_SHOWNORMAL));
}

// Copies source onto target, overwriting it even when it is read-only.
bool CopyOver(const char* source, const char* target) {
  const DWORD attributes = GetFileAttributesA(target);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(target, attributes & ~FILE_ATTRIBUTE_READONLY);
  return CopyFileA(source, target, FALSE) != FALSE;
}

// Copy codes: 10 to 15.
bool CopyCodeAccepted(PathCode code) { return code >= SystemDir && code <= TemberLibraryDir; }

// The first existing of current directory + name and update folder + name,
// by the rule of suite::CurrentFolderPath.
bool CurrentOrTemberPath(char (&out)[LONG_PATH_SIZE], const char* name) {
  const DWORD current = suite::CurrentFolderPath(out, name);
  if (current == ERROR_INSUFFICIENT_BUFFER) return false;
  if (current == ERROR_SUCCESS && suite::PathExists(out)) return true;
  return SystemSubPath(out, kTemberFolder, name) && suite::PathExists(out);
}

// folder + part + name carries version information; false when the folder
// cannot be had or the path would not fit.
bool HasVersionInfoIn(bool (*folder)(char (&)[MAX_PATH]), const char* part, const char* name) {
  char base[MAX_PATH];
  char path[SHORT_PATH_SIZE];
  if (!folder(base) || !JoinTexts(path, sizeof path, base, part, name)) return false;
  DWORD handle = 0;
  return GetFileVersionInfoSizeA(path, &handle) != 0;
}

}  // namespace

int HasVersionInfoInSystemDir(const char* name) { return HasVersionInfoIn(SystemDirectory, "\\", name) ? 1 : 0; }

int HasVersionInfoInWindowsDir(const char* subPath, const char* name) {
  return HasVersionInfoIn(WindowsDirectory, subPath, name) ? 1 : 0;
}

int ExistsInWindowsDir(const char* subPath, const char* name) {
  char path[SHORT_PATH_SIZE];
  char windows[MAX_PATH];
  if (!WindowsDirectory(windows) || !JoinTexts(path, sizeof path, windows, subPath, name)) return 0;
  return suite::PathExists(path) ? 1 : 0;
}

int ExistsInFolder(const char* folder, const char* name) {
  char path[SHORT_PATH_SIZE];
  if (!JoinTexts(path, sizeof path, folder, "\\", name)) return 0;
  return suite::PathExists(path) ? 1 : 0;
}

int FindInCurrentDir(const char* name) {
  char path[LONG_PATH_SIZE];
  return suite::CurrentFolderPath(path, name) == ERROR_SUCCESS && suite::PathExists(path) ? 1 : 0;
}

int FindInTemberLibrary(const char* name) {
  char path[LONG_PATH_SIZE];
  return SystemSubPath(path, kTemberLibraryFolder, name) && suite::PathExists(path) ? 1 : 0;
}

int FindInCurrentOrTember(const char* name) {
  char path[LONG_PATH_SIZE];
  return CurrentOrTemberPath(path, name) ? 1 : 0;
}

int StartFromCurrentOrTember(const char* name) {
  char path[LONG_PATH_SIZE];
  return CurrentOrTemberPath(path, name) ? StartProgram(path) : 0;
}

int DeleteFromCurrentOrTember(const char* name) {
  char path[LONG_PATH_SIZE];
  return CurrentOrTemberPath(path, name) && DeleteExisting(path) ? 1 : 0;
}

int DeleteFromTember(const char* name) {
  char path[LONG_PATH_SIZE];
  return SystemSubPath(path, kTemberFolder, name) && DeleteExisting(path) ? 1 : 0;
}

int DeleteFromTemberLibrary(const char* name) {
  char path[LONG_PATH_SIZE];
  return SystemSubPath(path, kTemberLibraryFolder, name) && DeleteExisting(path) ? 1 : 0;
}

int CopyCurrentToFolder(PathCode code, const char* source, const char* target) {
  if (!CopyCodeAccepted(code)) return 0;
  char from[SHORT_PATH_SIZE];
  char to[SHORT_PATH_SIZE];
  if (suite::CurrentFolderPath(from, source) != ERROR_SUCCESS) return 0;
  if (!CodedPath(to, code, target)) return 0;
  return CopyOver(from, to) ? 1 : 0;
}

int CopyLibraryToFolder(PathCode code, const char* source, const char* target) {
  if (!CopyCodeAccepted(code)) return 0;
  char from[SHORT_PATH_SIZE];
  char to[SHORT_PATH_SIZE];
  if (!SystemSubPath(from, kTemberLibraryFolder, source) || !CodedPath(to, code, target)) return 0;
  return CopyOver(from, to) ? 1 : 0;
}

int CopyWithinTember(const char* source, const char* target) {
  char from[SHORT_PATH_SIZE];
  char to[SHORT_PATH_SIZE];
  if (!SystemSubPath(from, kTemberFolder, source) || !SystemSubPath(to, kTemberFolder, target)) return 0;
  return CopyOver(from, to) ? 1 : 0;
}

int CreateTemberFolders() {
  char system[MAX_PATH];
  char suite[SHORT_PATH_SIZE];
  char tember[SHORT_PATH_SIZE];
  char library[SHORT_PATH_SIZE];
  // All three paths are composed before the first folder is made, so a
  // system directory too long for them changes nothing.
  if (!SystemDirectory(system) || !JoinTexts(suite, sizeof suite, system, kSuiteFolder) ||
      !JoinTexts(tember, sizeof tember, system, kTemberFolder) ||
      !JoinTexts(library, sizeof library, system, kTemberLibraryFolder))
    return 0;
  CreateDirectoryA(suite, nullptr);
  CreateDirectoryA(tember, nullptr);
  return CreateDirectoryA(library, nullptr) ? 1 : 0;
}

int StartInFolder(PathCode code, const char* name) {
  if (code < SystemDir || code > TemberDir) return 0;
  char path[SHORT_PATH_SIZE];
  if (!CodedPath(path, code, name)) return 0;
  return StartProgram(path);
}
