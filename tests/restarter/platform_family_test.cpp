// The platform-family probe: the family rule as a table, and the cache on a
// real system (the version query counted through the import table).
#include <gtest/gtest.h>

#include "iat_hook.h"
#include "suitelib/platform_family.h"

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
    EXPECT_EQ(c.family, PlatformFamilyOf(c.platformId, c.major, c.minor)) << "row " << i << ": " << c.what;
  }
}

// GetVersionExA as the test wants it answered; counts its calls.
int g_versionCalls = 0;
DWORD g_major = 0, g_minor = 0, g_platform = 0;
BOOL g_succeed = TRUE;

BOOL WINAPI FakeGetVersionExA(OSVERSIONINFOA* info) {
  ++g_versionCalls;
  if (!g_succeed) return FALSE;
  info->dwMajorVersion = g_major;
  info->dwMinorVersion = g_minor;
  info->dwPlatformId = g_platform;
  return TRUE;
}

class PlatformFamilyProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformFamilyCache = -1;
    g_versionCalls = 0;
    g_succeed = TRUE;
  }
  void TearDown() override { PlatformFamilyCache = -1; }
};

TEST_F(PlatformFamilyProbe, RealSystemIsAskedOnce) {
  // Wine's default release is Windows 7 (NT platform): not the 98 family.
  iat::Counter counter("KERNEL32.dll", "GetVersionExA");
  ASSERT_TRUE(counter.installed());
  EXPECT_EQ(0, IsWin98Family());
  EXPECT_EQ(FAMILY_OTHER, PlatformFamilyCache);
  EXPECT_EQ(0, IsWin98Family());
  EXPECT_EQ(0, IsWin98Family());
  EXPECT_EQ(1, counter.calls());
}

struct ProbeCase {
  BOOL succeed;
  DWORD platform, major, minor;
  int answer, cache;
};

TEST_F(PlatformFamilyProbe, AnswersAndCachesWhatTheSystemSays) {
  const ProbeCase cases[] = {
      {TRUE, 1, 4, 0, 0, FAMILY_WIN95},   {TRUE, 1, 4, 10, 1, FAMILY_WIN98}, {TRUE, 1, 4, 90, 1, FAMILY_WIN98},
      {TRUE, 1, 4, 101, 0, FAMILY_OTHER}, {TRUE, 2, 5, 1, 0, FAMILY_OTHER},  {FALSE, 1, 4, 10, 0, FAMILY_OTHER},
  };
  iat::Replacement hook("KERNEL32.dll", "GetVersionExA", reinterpret_cast<void*>(&FakeGetVersionExA));
  ASSERT_TRUE(hook.installed());
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const ProbeCase& c = cases[i];
    PlatformFamilyCache = -1;
    g_versionCalls = 0;
    g_succeed = c.succeed;
    g_platform = c.platform;
    g_major = c.major;
    g_minor = c.minor;
    EXPECT_EQ(c.answer, IsWin98Family()) << "row " << i;
    EXPECT_EQ(c.cache, PlatformFamilyCache) << "row " << i;
    // Later calls answer from the cache, even when the system would now
    // answer differently.
    g_succeed = TRUE;
    g_platform = c.answer ? 2 : 1;
    g_major = 4;
    g_minor = 10;
    EXPECT_EQ(c.answer, IsWin98Family()) << "row " << i;
    EXPECT_EQ(1, g_versionCalls) << "row " << i;
  }
}

}  // namespace
