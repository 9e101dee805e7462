// Which release family a reported version belongs to (no platform calls).
#pragma once

#include <cstdint>

#include "suitelib/platform_family.h"

// Family code of a version record's platform id, major and minor version.
// A failed query is passed as the cleared record (all zero).
int PlatformFamilyOf(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor);
