// The recording-task migration, through regmigrate.exe run end to end on
// prepared old-layout registries; records compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller.h"
#include "old_layout.h"
#include "row_trace.h"
#include "suite_test.h"

namespace {

using layout::Bytes;
using layout::Dword;
using layout::Raw;
using layout::Text;
using layout::TaskRecord;
using layout::Value;
using layout::When;

std::string TaskKey(const std::string& name) { return std::string(layout::kTasks) + "\\" + name; }

std::vector<Value> DateValues(When start, When end) {
  return {Dword("Year", start.year),    Dword("Month", start.month),   Dword("Day", start.day),
          Dword("Hour", start.hour),    Dword("Minute", start.minute), Dword("Second", start.second),
          Dword("_Year", end.year),     Dword("_Month", end.month),    Dword("_Day", end.day),
          Dword("_Hour", end.hour),     Dword("_Minute", end.minute),  Dword("_Second", end.second)};
}

std::vector<Value> Join(std::vector<Value> a, const std::vector<Value>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TaskMigration : public layout::FreshLayout<> {
 protected:
  // The records as regmigrate wrote them, with the expected count.
  void ExpectRecords(suite_test::Caller caller, const std::vector<std::string>& want) {
    const auto trace = caller.Trace();
    const layout::Values values = layout::ReadValues(layout::kTasks);
    for (size_t i = 0; i < want.size(); ++i) {
      const auto found = values.find(std::to_string(i));
      ASSERT_NE(values.end(), found) << "record " << i;
      EXPECT_EQ(static_cast<DWORD>(REG_BINARY), found->second.first) << "record " << i;
      EXPECT_EQ("same", layout::Difference(want[i], found->second.second)) << "record " << i;
    }
    EXPECT_EQ(values.end(), values.find(std::to_string(want.size())));
    const layout::Values warden = layout::ReadValues(layout::kWarden);
    ASSERT_EQ(1u, warden.count("NumOfTask"));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), warden.at("NumOfTask").first);
    EXPECT_EQ(Dword("", static_cast<DWORD>(want.size())).data, warden.at("NumOfTask").second);
  }
};

const When kStart = {2025, 12, 24, 20, 15, 5};
const When kEnd = {2025, 12, 25, 1, 30, 59};

TEST_F(TaskMigration, FmAndTvTasksBecomeExactRecords) {
  ASSERT_TRUE(layout::WriteKey(std::string(layout::kCodec) + "\\3", {Text("Name", "MPEG Layer-3 128k")}));
  ASSERT_TRUE(layout::WriteKey(std::string(layout::kCodec) + "\\5", {Text("Name", "wrong codec")}));
  ASSERT_TRUE(layout::WriteKey(layout::kProfile, {Text("7", "DVD quality"), Text("261", "Profile 261"),
                                                  Text("5", "low byte only"), Text("-2", "Negative")}));
  ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("TaskNum", 5)}));
  // FM: codec from the upper 16 bits of Compress.
  ASSERT_TRUE(layout::WriteKey(
      TaskKey("task0"),
      Join({Dword("ChNum", 4), Dword("Lapse", 30), Dword("Mode", 0x103), Dword("Compress", 0x00030005),
            Dword("Daily", 0), Text("Comments", "Morning news"), Text("SaveAs", "C:\\Rec\\news.wav")},
           DateValues(kStart, kEnd))));
  // TV, no Lapse after a task that has one; the packed word.
  ASSERT_TRUE(layout::WriteKey(TaskKey("task1"), Join({Dword("ChNum", 21), Dword("Mode", 2), Dword("MTS_mode", 0x30002),
                                                       Dword("Compress", 7), Dword("Daily", 0)},
                                                      DateValues(kStart, kEnd))));
  // TV: the whole Compress names the profile, only its low byte is packed.
  ASSERT_TRUE(layout::WriteKey(TaskKey("task2"), Join({Dword("ChNum", 5), Dword("Mode", 0), Dword("Compress", 261),
                                                       Dword("Daily", 0), Dword("Lapse", 1)},
                                                      DateValues(kStart, kEnd))));
  // TV with Compress in signed decimal; a year above 65535 and a missing Day.
  ASSERT_TRUE(layout::WriteKey(TaskKey("task3"), {Dword("ChNum", 9), Dword("Mode", 0xFE), Dword("Compress", 0xFFFFFFFE),
                                                   Dword("Daily", 0), Dword("Year", 0x107E9), Dword("Month", 3),
                                                   Dword("_Day", 4), Dword("Hour", 23)}));
  // FM whose codec has no key: the name stays empty.
  ASSERT_TRUE(layout::WriteKey(TaskKey("task4"), {Dword("ChNum", 1), Dword("Mode", 0x100), Dword("Compress", 0x00090000),
                                                   Dword("Daily", 0)}));

  ASSERT_EQ(0u, layout::RunTranslator());

  ExpectRecords(SUITE_HERE, {
      TaskRecord(0x103, 4, 0, kStart, kEnd, 30, 0x00030005)
          .Str(128, "MPEG Layer-3 128k")
          .Str(256, "C:\\Rec\\news.wav")
          .Str(511, "Morning news")
          .str(),
      TaskRecord(2, 21, 0, kStart, kEnd, 0, 0x01010207).Str(128, "DVD quality").str(),
      TaskRecord(0, 5, 0, kStart, kEnd, 1, 0x05).Str(128, "Profile 261").str(),
      TaskRecord(0xFE, 9, 0, When{0x07E9, 3, 0, 23, 0, 0}, When{0, 0, 4, 0, 0, 0}, 0, 0xFE).Str(128, "Negative").str(),
      TaskRecord(0x100, 1, 0, When{}, When{}, 0, 0x00090000).str(),
  });
  // The old layout is still there.
  EXPECT_EQ(Dword("", 5).data, layout::ReadValues(layout::kWarden).at("TaskNum").second);
  EXPECT_EQ(5u, layout::Subkeys(layout::kTasks).size());
  EXPECT_EQ(Text("", "Morning news").data, layout::ReadValues(TaskKey("task0")).at("Comments").second);
}

TEST_F(TaskMigration, LeftOutTasksCloseTheNumbering) {
  const std::vector<Value> complete = {Dword("Mode", 1), Dword("Daily", 0)};
  ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("TaskNum", 6)}));
  ASSERT_TRUE(layout::WriteKey(TaskKey("task0"), Join({Dword("ChNum", 100)}, complete)));
  // task1 has no subkey.
  ASSERT_TRUE(layout::WriteKey(TaskKey("task2"), {Dword("ChNum", 102), Dword("Mode", 1)}));     // no Daily
  ASSERT_TRUE(layout::WriteKey(TaskKey("task3"), complete));                                    // no ChNum
  ASSERT_TRUE(layout::WriteKey(TaskKey("task4"), {Dword("ChNum", 104), Dword("Daily", 0)}));   // no Mode
  ASSERT_TRUE(layout::WriteKey(TaskKey("task5"), Join({Dword("ChNum", 105)}, complete)));
  ASSERT_TRUE(layout::WriteKey(TaskKey("task6"), Join({Dword("ChNum", 106)}, complete)));  // beyond TaskNum
  // A record of an earlier layout under another number stays as it is.
  ASSERT_TRUE(layout::WriteKey(layout::kTasks, {Raw("9", REG_BINARY, "old")}));

  ASSERT_EQ(0u, layout::RunTranslator());

  ExpectRecords(SUITE_HERE,
                {TaskRecord(1, 100, 0, When{}, When{}, 0, 0).str(), TaskRecord(1, 105, 0, When{}, When{}, 0, 0).str()});
  EXPECT_EQ("old", layout::ReadValues(layout::kTasks).at("9").second);
}

TEST_F(TaskMigration, NoTasksStillWritesTheCount) {
  struct Row {
    std::vector<Value> warden;
  };
  const Row rows[] = {{{Dword("TaskNum", 0)}}, {{Dword("Other", 3)}}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE("warden " + layout::ValuesText(rows[i].warden));
    layout::DeleteTree(layout::kVideo);
    ASSERT_TRUE(layout::WriteKey(layout::kWarden, rows[i].warden));
    ASSERT_TRUE(layout::WriteKey(TaskKey("task0"), {Dword("ChNum", 1), Dword("Mode", 1), Dword("Daily", 0)}));
    ASSERT_EQ(0u, layout::RunTranslator());
    ExpectRecords(SUITE_HERE, {});
  }
}

TEST_F(TaskMigration, WithoutTheRecorderKeyNothingIsWritten) {
  ASSERT_TRUE(layout::WriteKey(std::string(layout::kVideo) + "\\ZKFM", {}));
  ASSERT_EQ(0u, layout::RunTranslator());
  EXPECT_FALSE(layout::KeyExists(layout::kWarden));
}

TEST_F(TaskMigration, HugeCountsVisitOnlyTheSubkeysThatExist) {
  // 4,000,000,000 as the loop would run it: task-294967297 is index
  // 3,999,999,999 and comes last; task-1 (4,294,967,295) lies beyond the
  // count; names that "%d" never prints are not tasks.
  ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("TaskNum", 4000000000u)}));
  const char* const names[] = {"task-294967297", "task0", "TASK1", "task-1", "task2147483648", "task02", "task2"};
  const DWORD channels[] = {40, 10, 11, 99, 98, 97, 12};
  for (size_t i = 0; i < 7; ++i)
    ASSERT_TRUE(layout::WriteKey(TaskKey(names[i]), {Dword("ChNum", channels[i]), Dword("Mode", 1), Dword("Daily", 0)}));
  ASSERT_EQ(0u, layout::RunTranslator());
  ExpectRecords(SUITE_HERE,
                {TaskRecord(1, 10, 0, When{}, When{}, 0, 0).str(), TaskRecord(1, 11, 0, When{}, When{}, 0, 0).str(),
                 TaskRecord(1, 12, 0, When{}, When{}, 0, 0).str(), TaskRecord(1, 40, 0, When{}, When{}, 0, 0).str()});

  // A text "123" read as a number: 3,355,185 tasks, three of them present.
  layout::DeleteTree(layout::kVideo);
  ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Text("TaskNum", "123")}));
  for (DWORD i = 0; i < 3; ++i)
    ASSERT_TRUE(layout::WriteKey(TaskKey("task" + std::to_string(i)),
                                 {Dword("ChNum", 50 + i), Dword("Mode", 1), Dword("Daily", 0)}));
  ASSERT_EQ(0u, layout::RunTranslator());
  ExpectRecords(SUITE_HERE,
                {TaskRecord(1, 50, 0, When{}, When{}, 0, 0).str(), TaskRecord(1, 51, 0, When{}, When{}, 0, 0).str(),
                 TaskRecord(1, 52, 0, When{}, When{}, 0, 0).str()});
}

TEST_F(TaskMigration, TextsAtAndBeyondTheirFields) {
  struct Row {
    size_t name, saveAs, comments;  // lengths written
    size_t keptName, keptSaveAs, keptComments;
  };
  const Row rows[] = {
      {127, 254, 512, 127, 254, 512},  // exactly fitting
      {128, 255, 513, 127, 254, 512},  // one too long: cut, NUL in the last byte
      {1023, 1023, 1023, 127, 254, 512},
      {1024, 1024, 1024, 0, 0, 0},     // unreadable: more than 1023 characters
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(suite_test::RowTrace("name", row.name, "saveAs", row.saveAs, "comments", row.comments));
    layout::DeleteTree(layout::kVideo);
    ASSERT_TRUE(layout::WriteKey(std::string(layout::kCodec) + "\\0", {Text("Name", std::string(row.name, 'n'))}));
    ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("TaskNum", 1)}));
    ASSERT_TRUE(layout::WriteKey(TaskKey("task0"), {Dword("ChNum", 1), Dword("Mode", 0x100), Dword("Daily", 0),
                                                     Text("SaveAs", std::string(row.saveAs, 's')),
                                                     Text("Comments", std::string(row.comments, 'c'))}));
    ASSERT_EQ(0u, layout::RunTranslator());
    ExpectRecords(SUITE_HERE, {TaskRecord(0x100, 1, 0, When{}, When{}, 0, 0)
                                   .Str(128, std::string(row.keptName, 'n'))
                                   .Str(256, std::string(row.keptSaveAs, 's'))
                                   .Str(511, std::string(row.keptComments, 'c'))
                                   .str()});
  }
}

TEST_F(TaskMigration, DailyTasksTakeTheRunsUtcDate) {
  // The test runs in a zone 24 hours ahead of UTC (see CMakeLists.txt):
  // check that Wine's programs really see another local date.
  std::string dates;
  ASSERT_EQ(0u, suite_test::RunProgram(suite_test::ToolProgram("regdump.exe"), "--dates", 30000, &dates));
  // "local Y-M-D utc Y-M-D": the zone must really move the local date.
  unsigned ly = 0, lm = 0, ld = 0, uy = 0, um = 0, ud = 0;
  ASSERT_EQ(6, sscanf(dates.c_str(), "local %u-%u-%u utc %u-%u-%u", &ly, &lm, &ld, &uy, &um, &ud)) << dates;
  if (ld == ud && !suite_test::ZoneSetByTheBuild())
    GTEST_SKIP() << "started in the machine's own zone, which puts the local date on UTC's now (" << dates
                 << "): a record of the wrong date could not show (the build's tests set TZ=XST-24)";
  ASSERT_NE(ld, ud) << dates;

  ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("TaskNum", 2)}));
  ASSERT_TRUE(layout::WriteKey(TaskKey("task0"), Join({Dword("ChNum", 3), Dword("Mode", 0x100), Dword("Daily", 1)},
                                                      DateValues(kStart, kEnd))));
  ASSERT_TRUE(layout::WriteKey(TaskKey("task1"), {Dword("ChNum", 4), Dword("Mode", 0x100), Dword("Daily", 7),
                                                   Dword("Year", 1999), Dword("_Second", 8)}));
  SYSTEMTIME before, after;
  GetSystemTime(&before);
  ASSERT_EQ(0u, layout::RunTranslator());
  GetSystemTime(&after);

  bool matched = false;
  for (const SYSTEMTIME& day : {before, after}) {
    const When start = {day.wYear, day.wMonth, day.wDay, kStart.hour, kStart.minute, kStart.second};
    const When end = {day.wYear, day.wMonth, day.wDay, kEnd.hour, kEnd.minute, kEnd.second};
    const std::string first = TaskRecord(0x100, 3, 1, start, end, 0, 0).str();
    const std::string second =
        TaskRecord(0x100, 4, 7, When{day.wYear, day.wMonth, day.wDay, 0, 0, 0}, When{day.wYear, day.wMonth, day.wDay, 0, 0, 8},
               0, 0)
            .str();
    const layout::Values values = layout::ReadValues(layout::kTasks);
    if (values.count("0") && values.at("0").second == first && values.count("1") && values.at("1").second == second)
      matched = true;
  }
  EXPECT_TRUE(matched) << "records dated neither " << before.wDay << " nor " << after.wDay;
}

}  // namespace
