// The suite's folder names, their one-byte path codes and bounded path
// composition (no platform calls).
#pragma once

#include <cstddef>
#include <cstdint>

// A folder below the system directory, named by one byte.
using PathCode = std::uint8_t;

enum : PathCode {
  SystemDir = 10,         // the system directory itself
  SuiteDir = 11,          // \Palvex
  DriversDir = 12,        // \Drivers
  VgaBiosDir = 13,        // \Palvex\VGABIOS
  TemberDir = 14,         // \Palvex\Tember (the update folder)
  TemberLibraryDir = 15,  // \Palvex\Tember\Library
};

// Buffer sizes (characters, NUL included) of the composed paths.
enum : std::size_t {
  SHORT_PATH_SIZE = 260,
  LONG_PATH_SIZE = 1024,
};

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
// beyond out[size - 1].
bool JoinTexts(char* out, std::size_t size, const char* a, const char* b, const char* c = "", const char* d = "");
