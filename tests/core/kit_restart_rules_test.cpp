// The kit's restart step: the clock of whole seconds, the run's id, and
// whether Windows was started again since a run began.
#include <gtest/gtest.h>

#include <cstring>

#include "restart_rules.h"
#include "row_trace.h"

namespace {

using kit::Restarted;
using suite_test::RowTrace;

constexpr uint32_t kNoTime = 0xFFFFFFFFu;

TEST(KitRestartClock, SecondsSince1980CountLeapDaysAndRefuseWhatIsNoTime) {
  struct Row {
    unsigned year, month, day, hour, minute, second;
    uint32_t seconds;
  };
  const Row rows[] = {
      {1980, 1, 1, 0, 0, 0, 0},
      {1980, 1, 2, 0, 0, 1, 86401},
      {1980, 3, 1, 0, 0, 0, 5184000},  // after 1980's 29 February
      {2000, 2, 29, 12, 0, 0, 636292800},
      {2000, 12, 31, 23, 59, 59, 662774399},
      {2027, 1, 5, 1, 30, 0, 1483579800},
      {2100, 3, 1, 0, 0, 0, 3792009600u},  // 2100 has no 29 February
      {2115, 12, 31, 23, 59, 59, 4291747199u},
      {2100, 2, 29, 0, 0, 0, kNoTime},
      {2001, 2, 29, 0, 0, 0, kNoTime},
      {2001, 4, 31, 0, 0, 0, kNoTime},
      {1979, 12, 31, 23, 59, 59, kNoTime},
      {2116, 1, 1, 0, 0, 0, kNoTime},
      {2000, 0, 1, 0, 0, 0, kNoTime},
      {2000, 13, 1, 0, 0, 0, kNoTime},
      {2000, 1, 0, 0, 0, 0, kNoTime},
      {2000, 1, 32, 0, 0, 0, kNoTime},
      {2000, 1, 1, 24, 0, 0, kNoTime},
      {2000, 1, 1, 0, 60, 0, kNoTime},
      {2000, 1, 1, 0, 0, 60, kNoTime},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(RowTrace("year", r.year, "month", r.month, "day", r.day, "hour", r.hour, "minute", r.minute,
                          "second", r.second));
    EXPECT_EQ(r.seconds, kit::SecondsSince1980(r.year, r.month, r.day, r.hour, r.minute, r.second));
  }
}

TEST(KitRunId, SixteenHexDigitsCarryTheStartsSeconds) {
  char id[kit::kRunIdSize];
  std::memset(id, 0xbd, sizeof id);
  kit::FormatRunId(0x586DA551u, 0x00189E05u, id);
  EXPECT_STREQ("586DA55100189E05", id);
  kit::FormatRunId(0, 0xFFFFFFFFu, id);
  EXPECT_STREQ("00000000FFFFFFFF", id);

  struct Row {
    const char* text;
    bool read;
    uint32_t seconds;
  };
  const Row rows[] = {
      {"586DA55100189E05", true, 0x586DA551u},
      {"586DA55100189E05 /limit:9", true, 0x586DA551u},
      {"586DA55100189E05,3", true, 0x586DA551u},
      {"FFFFFFFF00000000", true, 0xFFFFFFFFu},
      {"586DA55100189E0", false, 0},    // a digit short
      {"586DA55100189E055", false, 0},  // one too many
      {"586da55100189e05", false, 0},   // the runner writes upper case only
      {"586DA551 0189E05", false, 0},
      {"586DA55100189E05x", false, 0},
      {"", false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(RowTrace("text", r.text));
    uint32_t seconds = 12345;
    EXPECT_EQ(r.read, kit::ParseRunId(r.text, seconds));
    EXPECT_EQ(r.read ? r.seconds : 12345u, seconds);  // untouched when not read
  }
}

TEST(KitRestarted, WindowsThatHasRunLessThanTheRunWasStartedAgain) {
  struct Row {
    uint32_t start, now, upMilliseconds;
    Restarted restarted;
  };
  const Row rows[] = {
      // A restart two minutes into the run, the report a minute later.
      {1000, 1180, 60000, Restarted::kYes},
      // The tick count counts milliseconds, the clock whole seconds.
      {1000, 1100, 98999, Restarted::kYes},
      {1000, 1100, 99000, Restarted::kNo},
      {1000, 1100, 100000, Restarted::kNo},
      // Windows has run since long before the run: no restart.
      {1000, 1100, 3600000, Restarted::kNo},
      {1000, 1000, 0, Restarted::kNo},
      // The clock was set back.
      {1000, 999, 0, Restarted::kUnknown},
      // The tick count wraps after 49.7 days: that long after, it cannot tell.
      {1000, 1000 + 4294967, 1000, Restarted::kUnknown},
      {1000, 1000 + 4294966, 1000, Restarted::kYes},
      {kNoTime, 1000, 0, Restarted::kUnknown},
      {1000, kNoTime, 0, Restarted::kUnknown},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(RowTrace("start", r.start, "now", r.now, "upMilliseconds", r.upMilliseconds));
    EXPECT_EQ(r.restarted, kit::RestartedSince(r.start, r.now, r.upMilliseconds));
  }
}

}  // namespace
