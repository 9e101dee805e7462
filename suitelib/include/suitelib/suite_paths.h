// The suite's folders below the system directory, named by one-byte path
// codes, and the sizes of the paths composed from them.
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
