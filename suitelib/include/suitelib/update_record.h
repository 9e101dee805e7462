// The update information record of the suite's online update, the version
// test and the update check over it (no platform calls).
#pragma once

#include <cstdint>

#include "suitelib/suite_paths.h"

enum : int {
  UPDATE_TEXT_SIZE = 30,        // a text field: 29 characters and a NUL, NUL-padded
  UPDATE_FILE_CAPACITY = 200,   // entries in a record
  UPDATE_INSTALLED_ENTRIES = 100,  // entries LoadInstalledInfo fills
  UPDATE_LIST_ENTRIES = 98,     // entries LoadUpdateList fills and SaveInstalledInfo writes
  UPDATE_NUMBER_MISSING = 255,  // a number the file lacks
};

// Path code of an entry that names no file.
constexpr PathCode UPDATE_NO_PATH = 255;

// One file of the list.
struct UpdateFileEntry {
  PathCode pathCode;         // folder of the file; 255: the entry names no file
  std::int32_t inUse;        // 1 when the entry names a file
  std::int32_t needsUpdate;  // set by CheckForUpdates
  char name[UPDATE_TEXT_SIZE];     // file name, without folder
  char version[UPDATE_TEXT_SIZE];  // version text such as 5.13.01.2003-1.00
};

// The installed information or the update list. Create it zero-filled.
struct UpdateInfo {
  std::int32_t valid;  // 1 when none of the eight numbers below is 255
  std::int32_t timeYear;
  std::int32_t timeMon;
  std::int32_t timeDay;
  std::int32_t timeHour;
  std::int32_t timeMin;
  std::int32_t timeSec;
  std::int32_t versionMax;
  std::int32_t versionMin;
  char version[UPDATE_TEXT_SIZE];
  char fileName[UPDATE_TEXT_SIZE];
  UpdateFileEntry files[UPDATE_FILE_CAPACITY];
};

// The pending update list that CheckForUpdates marks; zero-filled at start.
// Its owner fills it (for instance with LoadUpdateList) before the check.
extern UpdateInfo PendingUpdates;

// 1 when at least one of the six fields of version text a (of the form
// 5.13.01.2003-1.00, at fixed positions) is lower than the same field of b,
// compared unsigned; not an ordering. Positions past a text's end count as
// NUL; no byte beyond it is read.
int AnyVersionFieldLower(const char* a, const char* b);

// The update check. Installed record not valid: 1 when the update list is
// valid, else 0, nothing marked. Update list not valid: 0. Otherwise marks
// each entry of PendingUpdates that is missing from the installation (by
// name containment), not in use there, or has a lower version field there,
// leaves exactly those in use and gives 1 when there is any.
int CheckForUpdates(const UpdateInfo* installed, int updateValid);
