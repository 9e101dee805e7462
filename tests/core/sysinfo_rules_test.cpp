// Release and language tables, the 98/OSR2 decision, the numbered display
// names and the multiple-monitor compatibility answer.
#include <gtest/gtest.h>

#include "row_trace.h"
#include "suitelib/sysinfo_rules.h"

namespace {

using suite_test::Hex;
using suite_test::RowTrace;

TEST(ReleaseTable, CodesAndNames) {
  const struct {
    unsigned platform, major;
    int family;
    int code;
    const char* name;
    const char* detail;
  } cases[] = {
      {0, 3, 0, 31, "Windows 3.1", ""},        {1, 4, 1, 98, "Windows 98", ""},
      {1, 4, 0, 95, "Windows 95", ""},         {2, 4, 0, 40, "Windows NT", ""},
      {2, 3, 0, 40, "Windows NT", ""},         {2, 5, 0, 2000, "Windows 2000", ""},
      {2, 10, 0, 2000, "Windows 2000", ""},    {2, 5, 1, 2000, "Windows 2000", ""},  // family ignored
      {3, 1, 0, 98, "Windows", "Unknown"},     {0xFFFFFFFFu, 4, 1, 98, "Windows", "Unknown"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(RowTrace("platform", cases[i].platform, "major", cases[i].major, "family", cases[i].family));
    const ReleaseInfo r = ReleaseOf(cases[i].platform, cases[i].major, cases[i].family);
    EXPECT_EQ(cases[i].code, r.osCode);
    EXPECT_STREQ(cases[i].name, r.name);
    EXPECT_STREQ(cases[i].detail, r.detail);
  }
}

TEST(LanguageTable, PrimaryLanguageAndTheTwoSubLanguageSplits) {
  const struct {
    unsigned id;
    const char* name;
  } cases[] = {
      {0x0404, "Chinese Traditional"}, {0x0804, "Chinese Simplified"}, {0x0C04, "Chinese Simplified"},
      {0x1004, "Chinese Simplified"},  {0x0004, "Chinese Simplified"}, {0x0809, "English UK & EIRE"},
      {0x1809, "English UK & EIRE"},   {0x0409, "English"},            {0x0C09, "English"},
      {0x0407, "German"},              {0x0807, "German"},             {0x0401, "Arabic"},
      {0x0406, "Danish"},              {0x040A, "Spanish"},            {0x040B, "Finnish"},
      {0x040C, "French"},              {0x0410, "Italian"},            {0x0411, "Japanese"},
      {0x0412, "Korean"},              {0x0413, "Dutch"},              {0x0414, "Norwegian"},
      {0x0416, "Portuguese"},          {0x0419, "Russian"},            {0x041D, "Swedish"},
      {0x041E, "Thai"},                {0x0415, ""},                   {0x0000, ""},
      {0x0405, ""},                    {0x0409 | 0x0200, ""},  // primary 0x209: outside
      {0xFC09, "English"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(RowTrace("id", Hex(cases[i].id)));
    const auto id = static_cast<std::uint16_t>(cases[i].id);
    EXPECT_STREQ(cases[i].name, LanguageNameOf(id));
    EXPECT_EQ(*cases[i].name ? 1 : 0, LanguageInTable(id));
  }
}

TEST(Osr2Decision, Windows98AndWindows95BOrC) {
  const struct {
    unsigned platform, major, minor;
    const char* service;
    int answer;
  } cases[] = {
      {1, 4, 10, "", 1},    {1, 4, 10, " A ", 1}, {1, 4, 90, " B", 0},  {1, 4, 0, " B", 1},
      {1, 4, 0, " b", 1},   {1, 4, 0, " C", 1},   {1, 4, 0, " c", 1},   {1, 4, 0, " A", 0},
      {1, 4, 0, "B", 0},    {1, 4, 0, " B ", 0},  {1, 4, 0, "", 0},     {1, 4, 0, nullptr, 0},
      {2, 4, 0, " B", 0},   {2, 4, 10, "", 0},    {1, 5, 10, "", 0},    {1, 4, 11, "", 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(RowTrace("platform", cases[i].platform, "major", cases[i].major, "minor", cases[i].minor,
                          "service", cases[i].service));
    EXPECT_EQ(cases[i].answer, IsOsr2Release(cases[i].platform, cases[i].major, cases[i].minor, cases[i].service));
  }
}

TEST(DisplayNames, NumbersOutsideTwoToFourMeanDisplay1) {
  const struct {
    int number;
    const char* name;
  } cases[] = {{0, "Display1"}, {1, "Display1"}, {2, "Display2"}, {3, "Display3"},
               {4, "Display4"}, {5, "Display1"}, {-1, "Display1"}, {-2147483647 - 1, "Display1"}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_STREQ(cases[i].name, NumberedDisplayName(cases[i].number)) << RowTrace("number", cases[i].number);
}

TEST(MultiMonitor, AnyMissingFunctionMeansTheCompatibilityAnswer) {
  static int dummy;
  for (size_t missing = 0; missing <= kMultiMonitorFunctionCount; ++missing) {
    const void* found[kMultiMonitorFunctionCount];
    for (size_t i = 0; i < kMultiMonitorFunctionCount; ++i) found[i] = i == missing ? nullptr : &dummy;
    EXPECT_EQ(missing == kMultiMonitorFunctionCount, MultiMonitorComplete(found)) << "missing " << missing;
  }
  EXPECT_STREQ("EnumDisplayDevicesA", kMultiMonitorFunctions[kMultiMonitorFunctionCount - 1]);

  const CompatDisplayDevice first = CompatDisplayDeviceAt(0);
  EXPECT_TRUE(first.found);
  EXPECT_STREQ("DISPLAY", first.name);
  EXPECT_STREQ("DISPLAY", first.description);
  EXPECT_EQ(0x5u, first.stateFlags);
  for (std::uint32_t index : {1u, 7u, 0xFFFFFFFFu}) EXPECT_FALSE(CompatDisplayDeviceAt(index).found) << index;
}

}  // namespace
