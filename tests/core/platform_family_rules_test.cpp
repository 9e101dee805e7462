// The release-family rule behind the platform-family probe.
#include <gtest/gtest.h>

#include "row_trace.h"
#include "suitelib/platform_family_rules.h"

namespace {

struct FamilyCase {
  unsigned platformId, major, minor;
  int family;
  const char* what;
};

const FamilyCase kFamilyCases[] = {
    {1, 4, 0, FAMILY_WIN95, "Windows 95"},
    {1, 4, 10, FAMILY_WIN98, "Windows 98 and 98 SE"},
    {1, 4, 90, FAMILY_WIN98, "Windows ME"},
    {1, 4, 1, FAMILY_WIN98, "lowest 98 minor"},
    {1, 4, 100, FAMILY_WIN98, "highest 98 minor"},
    {1, 4, 101, FAMILY_OTHER, "minor 101"},
    {1, 4, 0xFFFFFFFFu, FAMILY_OTHER, "minor compared unsigned"},
    {1, 5, 10, FAMILY_OTHER, "platform 1, major 5"},
    {1, 3, 10, FAMILY_OTHER, "platform 1, major 3"},
    {2, 4, 0, FAMILY_OTHER, "NT 4.0"},
    {2, 4, 10, FAMILY_OTHER, "NT with a 98-like minor"},
    {2, 5, 0, FAMILY_OTHER, "Windows 2000"},
    {2, 5, 1, FAMILY_OTHER, "Windows XP"},
    {0, 3, 10, FAMILY_OTHER, "Win32s"},
    {0, 0, 0, FAMILY_OTHER, "failed query (cleared record)"},
};

TEST(PlatformFamilyRule, Table) {
  for (size_t i = 0; i < sizeof kFamilyCases / sizeof kFamilyCases[0]; ++i) {
    const FamilyCase& c = kFamilyCases[i];
    EXPECT_EQ(c.family, PlatformFamilyOf(c.platformId, c.major, c.minor))
        << suite_test::RowTrace("platform", c.platformId, "major", c.major, "minor", c.minor) << " (" << c.what << ")";
  }
}

}  // namespace
