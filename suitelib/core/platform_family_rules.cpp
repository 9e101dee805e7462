// Release family of a reported Windows version: the rule behind the cached
// platform-family probe, kept free of platform calls.
#include "suitelib/platform_family_rules.h"

int PlatformFamilyOf(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor) {
  if (platformId != 1 || major != 4) return FAMILY_OTHER;  // 1: the 95/98/ME platform
  if (minor == 0) return FAMILY_WIN95;
  if (minor <= 100) return FAMILY_WIN98;
  return FAMILY_OTHER;
}
