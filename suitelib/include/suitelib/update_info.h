// The update information files of the suite's online update: the installed
// information "ZKinfo.ini" in the suite folder and the update list
// "ZKupinfo.txt" (current directory first, then the update folder), both
// with their keys in section "Palvex". A path that would not fit its 1024
// characters gives 0, and the record and the files stay untouched.
#pragma once

#include "suitelib/update_record.h"

// Reads the installed information into entries 0 to 99 of the record; each
// entry in use gets the version of its installed file (written back to the
// file as its "UpDateFileVers%d" key), or an empty version when that file
// has none. Gives the record's new valid (a missing file: 0).
int LoadInstalledInfo(UpdateInfo* info);

// Reads the update list into entries 0 to 97. Gives the record's new valid,
// or 0 with the record untouched when no update list exists.
int LoadUpdateList(UpdateInfo* info);

// Writes the record's eight numbers, two texts and its entries 0 to 97 that
// are in use into the installed information (other entries' keys stay).
// Gives the record's new valid.
int SaveInstalledInfo(UpdateInfo* info);

// 1 when the installed information exists or was just copied from the
// update list; 0 when there is no update list or the copy failed. Never
// replaces an existing installed information.
int EnsureInstalledInfo();
