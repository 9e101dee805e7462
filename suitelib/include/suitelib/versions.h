// File version queries: the version text of one file, from its version
// resource. Each gives 1 when a version text was written into the buffer
// (size characters with the NUL), else 0.
//
// The text is the file's own version string of block 040904B0, else of
// block 040904E4, else "%u.%02u.%02u.%04u" of its fixed version numbers.
// After a missing file, a file without version information or a failed read
// the buffer holds the program's string resource 2504 (cut to fit). A
// version text that would not fit the buffer gives 0 with that failure text;
// the buffer is never written beyond its size. A refused path code or a
// path that would not fit its 260 characters gives 0, the buffer unchanged.
#pragma once

#include "suitelib/suite_paths.h"

// The string resource loaded into the caller's buffer when a file has no
// version text.
enum : unsigned { IDS_VERSION_UNKNOWN = 2504 };

// system directory + name (name begins with a backslash); block 040904B0 only.
int GetSystemFileVersionOneBlock(const char* name, char* text, int size);
// system directory + name (name begins with a backslash).
int GetSystemFileVersion(const char* name, char* text, int size);
// system directory + name; the product version.
int GetSystemProductVersion(const char* name, char* text, int size);
// Windows directory + name (name begins with a backslash).
int GetWindowsFileVersion(const char* name, char* text, int size);
// current directory + "\" + name.
int GetCurrentDirFileVersion(const char* name, char* text, int size);
// system directory + the code's folder + name; codes 10 to 14 only.
int GetCodedFileVersion(PathCode code, const char* name, char* text, int size);
