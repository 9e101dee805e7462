// The suite's file operations: presence probes, lookup, start and deletion
// in the current directory and the update folders, copies into a coded
// folder, creation of the update folders, program start in a coded folder.
//
// Results: 1 (or non-zero) for success or yes, 0 for failure or no. A path
// that would not fit its buffer (260 or 1024 characters with the NUL) gives
// 0 before any file is touched. Programs are started by their quoted full
// path, with no arguments; a start result above 31 means started.
#pragma once

#include "suitelib/suite_paths.h"

// System directory + "\" + name carries version information.
int HasVersionInfoInSystemDir(const char* name);
// Windows directory + subPath + name carries version information.
int HasVersionInfoInWindowsDir(const char* subPath, const char* name);
// Windows directory + subPath + name exists (file or folder).
int ExistsInWindowsDir(const char* subPath, const char* name);
// folder + "\" + name exists (file or folder).
int ExistsInFolder(const char* folder, const char* name);

// current directory + "\" + name exists.
int FindInCurrentDir(const char* name);
// The name exists in the update library folder.
int FindInTemberLibrary(const char* name);
// The name exists in the current directory or, failing that, the update folder.
int FindInCurrentOrTember(const char* name);
// Starts the first existing of: current directory + name, update folder +
// name. 0 when neither exists, else the start result.
int StartFromCurrentOrTember(const char* name);
// Deletes the first existing of: current directory + name, update folder +
// name (clearing read-only first). 0 when neither exists.
int DeleteFromCurrentOrTember(const char* name);
// Deletes the name in the update folder (clearing read-only first).
int DeleteFromTember(const char* name);
// Deletes the name in the update library folder (clearing read-only first).
int DeleteFromTemberLibrary(const char* name);

// Copies current directory + source onto coded folder + target, overwriting
// a read-only target. 0 for a code outside 10 to 15.
int CopyCurrentToFolder(PathCode code, const char* source, const char* target);
// Copies update library folder + source onto coded folder + target. 0 for a
// code outside 10 to 15.
int CopyLibraryToFolder(PathCode code, const char* source, const char* target);
// Copies update folder + source onto update folder + target.
int CopyWithinTember(const char* source, const char* target);
// Creates the suite folder, the update folder and the update library
// folder; non-zero only when the update library folder was newly created.
int CreateTemberFolders();
// Starts coded folder + name; 0 for a code outside 10 to 14, else the start
// result (existence is not tested first).
int StartInFolder(PathCode code, const char* name);
