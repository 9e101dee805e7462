// The platform-family probe on a real system: the version query is counted
// and steered through the test program's import table.
#include <gtest/gtest.h>

#include "iat_hook.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/platform_family.h"

namespace {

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
  // The answer of the release this program runs on: 98 and ME are the 98
  // family, 95 its own, NT (and Wine's default, Windows 7) neither.
  const std::string release = suite_test::ThisRelease();
  const int answer = release == "win98" || release == "winme" ? 1 : 0;
  const int cache = release == "win95" ? FAMILY_WIN95 : answer ? FAMILY_WIN98 : FAMILY_OTHER;
  SCOPED_TRACE("release " + (release.empty() ? std::string("none of the six") : release));
  iat::Counter counter("KERNEL32.dll", "GetVersionExA");
  ASSERT_TRUE(counter.installed());
  EXPECT_EQ(answer, IsWin98Family());
  EXPECT_EQ(cache, PlatformFamilyCache);
  EXPECT_EQ(answer, IsWin98Family());
  EXPECT_EQ(answer, IsWin98Family());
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
    SCOPED_TRACE(suite_test::RowTrace("succeed", c.succeed != FALSE, "platform", c.platform, "major", c.major, "minor",
                                      c.minor));
    PlatformFamilyCache = -1;
    g_versionCalls = 0;
    g_succeed = c.succeed;
    g_platform = c.platform;
    g_major = c.major;
    g_minor = c.minor;
    EXPECT_EQ(c.answer, IsWin98Family());
    EXPECT_EQ(c.cache, PlatformFamilyCache);
    // Later calls answer from the cache, even when the system would now
    // answer differently.
    g_succeed = TRUE;
    g_platform = c.answer ? 2 : 1;
    g_major = 4;
    g_minor = 10;
    EXPECT_EQ(c.answer, IsWin98Family());
    EXPECT_EQ(1, g_versionCalls);
  }
}

}  // namespace
