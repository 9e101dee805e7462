// The suite's folder names and bounded path composition (no platform
// calls).
#pragma once

#include <cstddef>

#include "suitelib/suite_paths.h"

// Folders below the system directory, without a trailing backslash.
extern const char kSuiteFolder[];          // "\Palvex"
extern const char kTemberFolder[];         // "\Palvex\Tember"
extern const char kTemberLibraryFolder[];  // "\Palvex\Tember\Library"

// The text a path code appends to the system directory (it begins and ends
// with a backslash), or nullptr for a code that names no folder.
const char* PathCodeText(PathCode code);

// Writes the texts one after the other into out, which holds size
// characters including the NUL. When the whole would not fit, gives false
// and out holds the empty text (when size allows one); nothing is written
// beyond out[size - 1]. A null text counts as empty.
bool JoinTexts(char* out, std::size_t size, const char* a, const char* b, const char* c = "", const char* d = "");
