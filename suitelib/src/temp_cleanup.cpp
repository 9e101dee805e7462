// Temporary folder cleanup: empties and removes the working folders that the
// suite's installer leaves below the system directory and the temporary
// folder, a bounded amount of work per call.
#include "suitelib/temp_cleanup.h"

#include <windows.h>

#include <cstring>

#include "suitelib/owners.h"
#include "suitelib/probes.h"
#include "suitelib/suite_paths.h"
#include "suitelib/shared_paths.h"
#include "suitelib/temp_cleanup_rules.h"

namespace {

// A search takes its first entry and at most this many more.
constexpr int kFurtherEntries = 100;

struct CleanupRow {
  bool systemBase;  // system directory, else the temporary folder
  const char* text;
  int removeFolders;
};

// The temporary folder's path ends in a backslash, so rows 2 to 5 carry a
// doubled one; the system accepts it.
constexpr CleanupRow kCleanupList[] = {
    {true, "\\Zentaro\\Graphics", 1},  {false, "\\ZentaroD\\WinXP_2K", 1}, {false, "\\ZentaroD\\Winme_98", 1},
    {false, "\\ZentaroD\\SetupDir", 1}, {false, "\\ZentaroD", 0},
};

bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Clears the read-only attribute and deletes the entry as a file.
bool DeleteAsFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesA(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  return DeleteFileA(path) != FALSE;
}

// Whether the folder may be searched. A link to a folder is never searched;
// when folders are being removed, the link itself goes (its target stays).
bool MaySearch(const char* folder, int removeFolders) {
  const DWORD attributes = GetFileAttributesA(folder);
  if (CleanupMaySearch(attributes)) return true;
  if (removeFolders && CleanupIsFolderLink(attributes)) RemoveDirectoryA(folder);
  return false;
}

// Calls visit with the full path of each entry the folder's search takes,
// "." and ".." apart; at most 101 entries. Entries whose path would not fit
// 260 characters are left alone. False when the search cannot start.
template <typename Visit>
bool ForEachEntry(const char* folder, Visit visit) {
  char pattern[SHORT_PATH_SIZE];
  if (!JoinTexts(pattern, sizeof pattern, folder, "\\*.*")) return false;
  WIN32_FIND_DATAA entry;
  suite::FindHandle search(FindFirstFileA(pattern, &entry));
  if (!search) return false;
  for (int further = 0;;) {
    if (!IsDotEntry(entry.cFileName)) {
      char path[SHORT_PATH_SIZE];
      if (JoinTexts(path, sizeof path, folder, "\\", entry.cFileName)) visit(path);
    }
    if (further == kFurtherEntries || !FindNextFileA(search.get(), &entry)) break;
    ++further;
  }
  return true;
}

// Whether each folder that folder passes through below its base folder
// (the first baseLength characters), up to but not including folder itself,
// is a real folder. A link there would carry the row's deletions into
// wherever it points; folder itself is EmptyFolder's to judge.
bool FoldersAboveAreReal(const char* folder, std::size_t baseLength) {
  // The rows' texts are plain ASCII, so a backslash after the base always
  // separates two names.
  for (std::size_t end = baseLength + 1; folder[end] != '\0'; ++end) {
    if (folder[end] != '\\') continue;
    char above[SHORT_PATH_SIZE];
    std::memcpy(above, folder, end);
    above[end] = '\0';
    if (!CleanupMaySearch(GetFileAttributesA(above))) return false;
  }
  return true;
}

}  // namespace

int EmptySubfolder(const char* subfolder, int removeFolder) {
  if (subfolder == nullptr || !MaySearch(subfolder, removeFolder)) return 0;
  // No descent below this level: a nested folder and its content stay.
  if (!ForEachEntry(subfolder, [](const char* path) { DeleteAsFile(path); })) return 0;
  if (removeFolder) RemoveDirectoryA(subfolder);
  return 1;
}

int EmptyFolder(const char* folder, int removeFolders) {
  if (folder == nullptr || !MaySearch(folder, removeFolders)) return 0;
  const bool searched = ForEachEntry(folder, [removeFolders](const char* path) {
    // A subfolder does not delete as a file: empty it instead. For a file
    // that is in use the subfolder search cannot start and nothing happens.
    if (!DeleteAsFile(path)) EmptySubfolder(path, removeFolders);
  });
  if (!searched) return 0;
  // Fails, silently, while the folder still holds entries.
  if (removeFolders) RemoveDirectoryA(folder);
  return 1;
}

int CleanTemporaryFolders() {
  for (const CleanupRow& row : kCleanupList) {
    char base[SHORT_PATH_SIZE];
    const DWORD status = row.systemBase ? suite::SystemFolder(base, sizeof base) : suite::TempFolder(base, sizeof base);
    if (status != ERROR_SUCCESS) continue;
    char folder[SHORT_PATH_SIZE];
    if (!JoinTexts(folder, sizeof folder, base, row.text)) continue;
    // A link anywhere below the base skips the row whole.
    if (!FoldersAboveAreReal(folder, std::strlen(base))) continue;
    EmptyFolder(folder, row.removeFolders);
  }
  return 1;
}
