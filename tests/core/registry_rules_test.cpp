// Key names of the registry helpers and the time-stamp texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "row_trace.h"
#include "suitelib/registry_rules.h"

namespace {

using suite_test::RowTrace;

std::tm Time(int year, int month, int day, int weekday, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_wday = weekday;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// The fields of a time as the tables give them: year-month-day, weekday,
// hour:minute:second.
std::string TimeFields(const std::tm& t) {
  return std::to_string(t.tm_year + 1900) + "-" + std::to_string(t.tm_mon + 1) + "-" + std::to_string(t.tm_mday) +
         " weekday " + std::to_string(t.tm_wday) + " " + std::to_string(t.tm_hour) + ":" +
         std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec);
}

TEST(KeyNames, JoinPathAndSubkeyWithinTheirBuffer) {
  const std::string path200(200, 'p'), subkey58(58, 's');
  const struct {
    const char* path;
    const char* subkey;
    bool ok;
    std::string name;
  } cases[] = {
      {"Software\\Haldrun", "Palvex", true, "Software\\Haldrun\\Palvex"},
      {"Software\\Haldrun", "", true, "Software\\Haldrun"},
      {"Software\\Haldrun", nullptr, true, "Software\\Haldrun"},
      {"", "Palvex", false, ""},
      {nullptr, "Palvex", false, ""},
      {path200.c_str(), subkey58.c_str(), true, path200 + "\\" + subkey58},  // 259 characters
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(RowTrace("path", cases[i].path, "subkey", cases[i].subkey));
    char buffer[kKeyNameSize];
    EXPECT_EQ(cases[i].ok, ComposeKeyName(buffer, sizeof buffer, cases[i].path, cases[i].subkey));
    EXPECT_EQ(cases[i].name, buffer);
  }
}

TEST(KeyNames, OneCharacterTooLongIsRefused) {
  char buffer[kKeyNameSize + 8];
  std::memset(buffer, 0xbd, sizeof buffer);
  const std::string path(200, 'p'), subkey(59, 's');  // 260 characters
  EXPECT_FALSE(ComposeKeyName(buffer, kKeyNameSize, path.c_str(), subkey.c_str()));
  for (size_t b = kKeyNameSize; b < sizeof buffer; ++b) ASSERT_EQ(char(0xbd), buffer[b]);
  EXPECT_FALSE(ComposeKeyName(buffer, kKeyNameSize, std::string(260, 'p').c_str(), ""));
  EXPECT_TRUE(ComposeKeyName(buffer, kKeyNameSize, std::string(259, 'p').c_str(), ""));
}

TEST(TimeTexts, CalendarLayout) {
  const struct {
    std::tm time;
    const char* text;
  } cases[] = {
      {Time(2003, 4, 9, 3, 14, 5, 9), "Time : Wed Apr 09 14:05:09 2003\n"},
      {Time(2003, 4, 2, 3, 0, 0, 0), "Time : Wed Apr 02 00:00:00 2003\n"},  // day 2 reads 02
      {Time(1999, 12, 31, 5, 23, 59, 59), "Time : Fri Dec 31 23:59:59 1999\n"},
      {Time(2024, 1, 14, 0, 9, 8, 7), "Time : Sun Jan 14 09:08:07 2024\n"},
      {Time(2024, 13, 14, 7, 9, 8, 7), "Time : ??? ??? 14 09:08:07 2024\n"},  // fields out of range
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const TimeText t = TimeTextOf(cases[i].time);
    EXPECT_STREQ(cases[i].text, t.text) << "time " << TimeFields(cases[i].time);
  }
  EXPECT_EQ(32u, std::strlen(TimeTextOf(Time(2003, 4, 9, 3, 14, 5, 9)).text));
}

TEST(TimeTexts, DateLayoutMonthBeforeDay) {
  const struct {
    std::tm time;
    const char* text;
  } cases[] = {
      {Time(2003, 4, 9, 3, 14, 5, 9), "14 : 05 : 09  ( 04.09.2003 )"},
      {Time(2010, 12, 2, 4, 0, 0, 0), "00 : 00 : 00  ( 12.02.2010 )"},
      {Time(999, 1, 1, 0, 1, 2, 3), "01 : 02 : 03  ( 01.01.0999 )"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE("time " + TimeFields(cases[i].time));
    char buffer[260];
    ASSERT_TRUE(FormatDateText(buffer, sizeof buffer, cases[i].time));
    EXPECT_STREQ(cases[i].text, buffer);
  }
  char small[28];
  std::memset(small, 0xbd, sizeof small);
  EXPECT_FALSE(FormatDateText(small, sizeof small, Time(2003, 4, 9, 3, 14, 5, 9)));
  for (char byte : small) ASSERT_EQ(char(0xbd), byte);
}

}  // namespace
