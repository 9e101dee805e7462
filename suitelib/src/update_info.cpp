// Update information files: loading the installed information (with the
// versions of the installed files) and the update list, saving the installed
// information, and creating it from the update list.
#include "suitelib/update_info.h"

#include <windows.h>

#include <cstring>

#include "suitelib/shared_format.h"
#include "suitelib/probes.h"
#include "suitelib/shared_paths.h"
#include "suitelib/update_info_rules.h"
#include "suitelib/versions.h"

namespace {

constexpr char kSection[] = "Palvex";
constexpr char kInstalledName[] = "ZKinfo.ini";
constexpr char kUpdateListName[] = "ZKupinfo.txt";
// The default of every text key, the version included.
constexpr char kDefaultText[] = "PalvexII.exe";

// The eight integer keys, in the order they are read and written.
struct NumberKey {
  const char* key;
  std::int32_t UpdateInfo::*field;
};
constexpr NumberKey kNumberKeys[] = {
    {"TimeYear", &UpdateInfo::timeYear}, {"TimeMon", &UpdateInfo::timeMon},
    {"TimeDay", &UpdateInfo::timeDay},   {"TimeHour", &UpdateInfo::timeHour},
    {"TimeMin", &UpdateInfo::timeMin},   {"TimeSec", &UpdateInfo::timeSec},
    {"VersionMax", &UpdateInfo::versionMax}, {"VersionMin", &UpdateInfo::versionMin},
};

using LongPath = char[LONG_PATH_SIZE];

bool SystemDirectory(LongPath& out) { return suite::SystemFolder(out, LONG_PATH_SIZE) == ERROR_SUCCESS; }

bool InstalledInfoPath(LongPath& out) {
  LongPath system;
  return SystemDirectory(system) && JoinTexts(out, LONG_PATH_SIZE, system, kSuiteFolder, "\\", kInstalledName);
}

// The update list: the current directory's, else the update folder's, by
// the rule of suite::CurrentFolderPath, as the file operations look up.
bool FindUpdateList(LongPath& out) {
  const DWORD current = suite::CurrentFolderPath(out, kUpdateListName);
  if (current == ERROR_INSUFFICIENT_BUFFER) return false;
  if (current == ERROR_SUCCESS && suite::PathExists(out)) return true;
  LongPath folder;
  return SystemDirectory(folder) && JoinTexts(out, LONG_PATH_SIZE, folder, kTemberFolder, "\\", kUpdateListName) &&
         suite::PathExists(out);
}

std::int32_t ReadNumber(const char* key, const char* path) {
  return static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, key, UPDATE_NUMBER_MISSING, path));
}

// A text key into a field: its whole characters within 29 bytes, the rest
// of the field NULs. Read with room to spare, so that the cut is ours and
// never falls inside a two-byte character.
void ReadField(const char* key, char (&field)[UPDATE_TEXT_SIZE], const char* path) {
  char text[100];
  GetPrivateProfileStringA(kSection, key, kDefaultText, text, sizeof text, path);
  StoreUpdateText(field, text);
}

void EntryKey(char (&key)[32], const char* stem, int index) { FormatBounded(key, sizeof key, "%s%d", stem, index); }

// The numbers and the two texts that both files share.
void LoadHeader(UpdateInfo* info, const char* path) {
  for (const NumberKey& number : kNumberKeys) info->*number.field = ReadNumber(number.key, path);
  ReadField("FileName", info->fileName, path);
  ReadField("Version", info->version, path);
}

// Name and path code of entry i; the entry is in use when the code's low 8
// bits are not 255.
void LoadEntryNameAndPath(UpdateFileEntry& entry, int index, const char* path) {
  entry.inUse = 0;
  StoreUpdateText(entry.name, "");
  StoreUpdateText(entry.version, "");
  char key[32];
  char name[100];
  EntryKey(key, "UpDateFileName", index);
  GetPrivateProfileStringA(kSection, key, kDefaultText, name, sizeof name, path);
  StoreUpdateText(entry.name, name);
  EntryKey(key, "UpDateFilePath", index);
  entry.pathCode = static_cast<PathCode>(ReadNumber(key, path) & 0xFF);
  if (entry.pathCode != UPDATE_NO_PATH) entry.inUse = 1;
}

void WriteNumber(const char* key, std::int32_t value, const char* path) {
  char text[16];
  FormatBounded(text, sizeof text, "%d", static_cast<int>(value));
  WritePrivateProfileStringA(kSection, key, text, path);
}

}  // namespace

int LoadInstalledInfo(UpdateInfo* info) {
  LongPath path;
  if (info == nullptr || !InstalledInfoPath(path)) return 0;
  LoadHeader(info, path);
  for (int i = 0; i < UPDATE_INSTALLED_ENTRIES; ++i) {
    UpdateFileEntry& entry = info->files[i];
    LoadEntryNameAndPath(entry, i, path);
    if (!entry.inUse) continue;
    // The installed file itself gives the version; the stored key is only
    // rewritten from it.
    char version[100];
    const UpdateFieldText name(entry.name);
    if (GetCodedFileVersion(entry.pathCode, name.text, version, sizeof version) == 1) {
      StoreUpdateText(entry.version, version);
      char key[32];
      EntryKey(key, "UpDateFileVers", i);
      WritePrivateProfileStringA(kSection, key, version, path);
    }
  }
  info->valid = UpdateInfoValidity(*info) ? 1 : 0;
  return info->valid;
}

int LoadUpdateList(UpdateInfo* info) {
  LongPath path;
  if (info == nullptr || !FindUpdateList(path)) return 0;
  LoadHeader(info, path);
  for (int i = 0; i < UPDATE_LIST_ENTRIES; ++i) {
    UpdateFileEntry& entry = info->files[i];
    LoadEntryNameAndPath(entry, i, path);
    char key[32];
    EntryKey(key, "UpDateFileVers", i);
    ReadField(key, entry.version, path);
  }
  info->valid = UpdateInfoValidity(*info) ? 1 : 0;
  return info->valid;
}

int SaveInstalledInfo(UpdateInfo* info) {
  LongPath path;
  if (info == nullptr || !InstalledInfoPath(path)) return 0;
  for (const NumberKey& number : kNumberKeys) WriteNumber(number.key, info->*number.field, path);
  WritePrivateProfileStringA(kSection, "FileName", UpdateFieldText(info->fileName).text, path);
  WritePrivateProfileStringA(kSection, "Version", UpdateFieldText(info->version).text, path);
  for (int i = 0; i < UPDATE_LIST_ENTRIES; ++i) {
    const UpdateFileEntry& entry = info->files[i];
    if (!entry.inUse) continue;
    char key[32];
    EntryKey(key, "UpDateFileName", i);
    WritePrivateProfileStringA(kSection, key, UpdateFieldText(entry.name).text, path);
    EntryKey(key, "UpDateFileVers", i);
    WritePrivateProfileStringA(kSection, key, UpdateFieldText(entry.version).text, path);
    EntryKey(key, "UpDateFilePath", i);
    WriteNumber(key, entry.pathCode, path);
  }
  info->valid = UpdateInfoValidity(*info) ? 1 : 0;
  return info->valid;
}

int EnsureInstalledInfo() {
  LongPath installed;
  if (!InstalledInfoPath(installed)) return 0;
  if (suite::PathExists(installed)) return 1;
  LongPath list;
  if (!FindUpdateList(list)) return 0;
  return CopyFileA(list, installed, FALSE) ? 1 : 0;
}
