// Which release family a reported version belongs to (no platform calls).
#pragma once

#include <cstdint>

// The family codes kept in PlatformFamilyCache.
enum : int {
  FAMILY_OTHER = 0,   // NT platform, Win32s, unknown, failed query
  FAMILY_WIN95 = 95,  // platform 1, version 4.0
  FAMILY_WIN98 = 98,  // platform 1, version 4.1 to 4.100 (98, 98 SE, ME)
};

// Family code of a version record's platform id, major and minor version.
// A failed query is passed as the cleared record (all zero).
int PlatformFamilyOf(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor);
