// The releases' table and the report's text of the release.
#include "release_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using releases::kPlatformNt;
using releases::kPlatformWindows;

// Checks how a Windows version query becomes the kit's wording, in two stages. Platform, major and
// minor numbers must lead Find to one table row or to null, and ByName must reach the same rows
// from their short names. DescribeRelease then turns a whole version answer into a release
// pointer, title, build number and service pack text. Answers outside the table still have to give
// a usable title, build and service pack.
TEST(KitReleaseTable, VersionQueryToRelease) {
  struct Case {
    uint32_t platform, major, minor;
    const char* name;  // null: none of the six
  };
  const Case cases[] = {
      {kPlatformWindows, 4, 0, "win95"}, {kPlatformWindows, 4, 10, "win98"}, {kPlatformWindows, 4, 90, "winme"},
      {kPlatformNt, 4, 0, "nt40"},       {kPlatformNt, 5, 0, "win2k"},       {kPlatformNt, 5, 1, "winxp"},
      // The platform tells 95 from NT 4.0.
      {kPlatformNt, 4, 10, nullptr},     {kPlatformWindows, 5, 1, nullptr},
      // Server 2003 and XP x64, Vista, Win32s.
      {kPlatformNt, 5, 2, nullptr},      {kPlatformNt, 6, 0, nullptr},       {0, 4, 0, nullptr},
      {kPlatformWindows, 4, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.platform) + " " + std::to_string(c.major) + "." + std::to_string(c.minor));
    const releases::Release* release = releases::Find(c.platform, c.major, c.minor);
    if (c.name == nullptr) {
      EXPECT_EQ(nullptr, release);
    } else {
      // ASSERT leaves the whole test here, so a null release is not read on the next line and the
      // remaining rows do not run.
      ASSERT_NE(nullptr, release);
      EXPECT_STREQ(c.name, release->name);
    }
  }
}

TEST(KitReleaseTable, ByWholeNameOnly) {
  // Compares addresses, not texts: the lookup must return the table's own element. Two rows
  // sharing a name would fail, since one name can lead to only one of them.
  for (const releases::Release& release : releases::kReleases) EXPECT_EQ(&release, releases::ByName(release.name));
  // Near misses: a cut name, a longer one, other letter case and the empty string must not match
  // by prefix or by folding case.
  for (const char* name : {"win9", "win955", "WIN98", "winxp64", "win2003", "", "nt4"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(nullptr, releases::ByName(name));
  }
}

TEST(ReleaseText, TitleBuildAndServicePack) {
  struct Case {
    kit::VersionAnswer answer;
    const char* name;  // null: none of the six
    const char* title;
    uint32_t build;
    const char* servicePack;
  };
  // For 0x040A08AE the high word 0x040A is 4.10 and the low word 0x08AE is build 2222. The letter
  // in " A " counts despite its spaces: it selects the Second Edition title, and the service pack
  // stays "none".
  const Case cases[] = {
      // 95 and 98 keep the version in the build number's high word.
      {{kPlatformWindows, 4, 0, 0x040003B6u, ""}, "win95", "Windows 95", 950, "none"},
      {{kPlatformWindows, 4, 0, 0x04000457u, " B"}, "win95", "Windows 95 OEM Service Release 2", 1111, "none"},
      {{kPlatformWindows, 4, 10, 0x040A07CEu, " "}, "win98", "Windows 98", 1998, "none"},
      {{kPlatformWindows, 4, 10, 0x040A08AEu, " A "}, "win98", "Windows 98 Second Edition", 2222, "none"},
      {{kPlatformWindows, 4, 90, 0x045A0BB8u, " "}, "winme", "Windows ME", 3000, "none"},
      // NT's build number is read through its low word too.
      {{kPlatformNt, 5, 1, 0x05010A28u, "Service Pack 2"}, "winxp", "Windows XP", 2600, "Service Pack 2"},
      {{kPlatformNt, 5, 1, 2600, ""}, "winxp", "Windows XP", 2600, "none"},
      {{kPlatformNt, 4, 0, 1381, "  Service Pack 6  "}, "nt40", "Windows NT 4.0", 1381, "Service Pack 6"},
      // An NT letter is a service pack, not an edition.
      {{kPlatformNt, 5, 0, 2195, "A"}, "win2k", "Windows 2000", 2195, "A"},
      {{kPlatformNt, 5, 2, 3790, "Service Pack 1"}, nullptr, "not one of the kit's releases", 3790, "Service Pack 1"},
      {{kPlatformNt, 5, 1, 2600, nullptr}, "winxp", "Windows XP", 2600, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    kit::ReleaseText text;
    kit::DescribeRelease(c.answer, text);
    if (c.name == nullptr) {
      EXPECT_EQ(nullptr, text.release);
    } else {
      ASSERT_NE(nullptr, text.release);
      EXPECT_STREQ(c.name, text.release->name);
    }
    // Checked for a null release too: the 5.2 row still expects its fallback title, build 3790 and
    // its service pack.
    EXPECT_STREQ(c.title, text.title);
    EXPECT_EQ(c.build, text.build);
    EXPECT_STREQ(c.servicePack, text.servicePack);
  }
}

}  // namespace
