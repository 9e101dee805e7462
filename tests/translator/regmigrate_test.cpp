// regmigrate.exe as a whole: two runs in a row, any command line, and
// hostile old data (wrong types, odd sizes, texts without NUL) that must end
// cleanly with well-defined records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller.h"
#include "old_layout.h"
#include "row_trace.h"

namespace {

using layout::Bytes;
using layout::Dword;
using layout::Raw;
using layout::ReadWritten;
using layout::Text;
using layout::Value;
using layout::Written;

using layout::TaskKey;
using layout::ChannelKey;

class Translator : public layout::FreshLayout<> {};

TEST_F(Translator, SecondRunKeepsTheChannelsAndRewritesTheTasks) {
  layout::WriteExample(SUITE_HERE);
  ASSERT_EQ(0u, layout::RunTranslator());
  const Written first = ReadWritten();
  ASSERT_EQ(4u, first.data.size());  // four distinct frequencies
  ASSERT_EQ(1024u, first.tasks.at("1").second.size());

  // The old data changes between the runs; the new task records are spoiled.
  ASSERT_TRUE(layout::WriteKey(TaskKey(0), {Dword("ChNum", 77)}));
  ASSERT_TRUE(layout::WriteKey(layout::kTasks, {Raw("1", REG_BINARY, "spoiled")}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(0), {Dword("Frequence", 5555)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(3), {Dword("Frequence", 6666)}));
  ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Dword("Total Channel", 4)}));
  ASSERT_EQ(0u, layout::RunTranslator());
  const Written second = ReadWritten();

  EXPECT_EQ(first.data, second.data);
  for (const char* name : {"Preset", "Channel"}) EXPECT_EQ(first.channel.at(name), second.channel.at(name)) << name;
  EXPECT_EQ(Dword("", 4).data, second.channel.at("Total Channel").second);  // as set between the runs
  EXPECT_EQ(first.tasks.at("1"), second.tasks.at("1"));
  std::string want0 = first.tasks.at("0").second;
  want0.replace(4, 4, Dword("", 77).data);
  EXPECT_EQ("same", layout::Difference(want0, second.tasks.at("0").second));
  EXPECT_EQ(first.warden, second.warden);
}

TEST_F(Translator, CommandLineChangesNothing) {
  layout::WriteExample(SUITE_HERE);
  ASSERT_EQ(0u, layout::RunTranslator());
  const Written plain = ReadWritten();
  const std::string arguments[] = {"/?", "--reset --tasks 0", "\"Software\\Haldrun\" -x", std::string(2000, 'a'),
                                   "%s%s%s%n", "task0 Channel0 Data"};
  for (size_t i = 0; i < sizeof arguments / sizeof arguments[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("arguments", arguments[i]));
    layout::DeleteTree(layout::kVideo);
    layout::WriteExample(SUITE_HERE);
    ASSERT_EQ(0u, layout::RunTranslator(arguments[i]));
    EXPECT_TRUE(plain == ReadWritten());
  }
}

// A task record whose only date field is the start year.
std::string TaskRecordBytes(DWORD mode, DWORD channel, WORD year, const std::string& name, const std::string& saveAs,
                            const std::string& comments) {
  return layout::TaskRecord(mode, channel, 0, layout::When{year, 0, 0, 0, 0, 0}, layout::When{}, 0, 0)
      .Str(128, name)
      .Str(256, saveAs)
      .Str(511, comments)
      .str();
}

TEST_F(Translator, HostileTaskValuesEndCleanly) {
  ASSERT_TRUE(layout::WriteKey(std::string(layout::kCodec) + "\\0", {Text("Name", "codec zero")}));
  ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("TaskNum", 5)}));
  // Texts read as numbers, 2-, 3- and 0-byte numbers, an 8-byte Compress
  // (missing), texts without NUL and a number read as a text.
  ASSERT_TRUE(layout::WriteKey(TaskKey(0), {Raw("ChNum", REG_SZ, std::string("12\0", 3)),
                                            Raw("Mode", REG_BINARY, std::string("\x00\x01", 2)),
                                            Raw("Compress", REG_BINARY, std::string(8, '\x7f')),
                                            Raw("Daily", REG_BINARY, ""),
                                            Raw("Year", REG_BINARY, std::string("\xe9\x07\x01", 3)),
                                            Raw("Comments", REG_BINARY, "abc"),
                                            Raw("SaveAs", REG_DWORD, std::string("ABC\0", 4))}));
  // An 8-byte Mode, then an 8-byte ChNum: both left out.
  ASSERT_TRUE(layout::WriteKey(TaskKey(1), {Dword("ChNum", 1), Raw("Mode", REG_QWORD, std::string(8, '\1')),
                                            Dword("Daily", 0)}));
  ASSERT_TRUE(layout::WriteKey(TaskKey(2), {Raw("ChNum", REG_BINARY, std::string(8, '\1')), Dword("Mode", 1),
                                            Dword("Daily", 0)}));
  // Over-long texts: a comment beyond 1023 characters is unreadable, a
  // "SaveAs" of 1024 bytes without NUL is cut to its field.
  ASSERT_TRUE(layout::WriteKey(TaskKey(3), {Dword("ChNum", 4), Dword("Mode", 1), Dword("Daily", 0),
                                            Raw("Comments", REG_BINARY, std::string(5000, 'c')),
                                            Raw("SaveAs", REG_BINARY, std::string(1024, 's'))}));
  ASSERT_EQ(0u, layout::RunTranslator());

  const layout::Values tasks = layout::ReadValues(layout::kTasks);
  ASSERT_EQ(1u, tasks.count("0"));
  ASSERT_EQ(1u, tasks.count("1"));
  EXPECT_EQ(0u, tasks.count("2"));
  EXPECT_EQ("same", layout::Difference(TaskRecordBytes(0x100, 0x3231, 0x07E9, "codec zero", "ABC", "abc"),
                                       tasks.at("0").second));
  EXPECT_EQ("same", layout::Difference(TaskRecordBytes(1, 4, 0, "", std::string(254, 's'), ""), tasks.at("1").second));
  EXPECT_EQ(Dword("", 2).data, layout::ReadValues(layout::kWarden).at("NumOfTask").second);

  // A count that is not a number of at most 4 bytes counts as 0.
  ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Raw("TaskNum", REG_BINARY, std::string(8, '\xff'))}));
  ASSERT_EQ(0u, layout::RunTranslator());
  EXPECT_EQ(Dword("", 0).data, layout::ReadValues(layout::kWarden).at("NumOfTask").second);
}

TEST_F(Translator, HostileChannelValuesEndCleanly) {
  // A 2-byte count, a text frequency, a number as a name, odd-sized presets
  // and favourites, an 8-byte frequency and a name without NUL too long to read.
  ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Raw("Total Channel", REG_BINARY, std::string("\x04\x00", 2))}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(0), {Raw("Frequence", REG_SZ, std::string("7\0", 2)),
                                               Raw("Name", REG_DWORD, std::string("A\0\0\0", 4)),
                                               Raw("Preset", REG_BINARY, std::string(8, '\x02')),
                                               Raw("Favor", REG_BINARY, std::string("\x01\x02\x03", 3))}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(1), {Raw("Frequence", REG_BINARY, std::string(8, '\x01')),
                                               Dword("Preset", 1)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(2), {Dword("Frequence", 0xFFFFFFFF), Raw("Name", REG_BINARY, std::string(300, 'x')),
                                               Raw("Preset", REG_BINARY, std::string("\x0a", 1))}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(3), {Dword("Frequence", 9000), Raw("Name", REG_BINARY, std::string(255, 'y'))}));
  ASSERT_EQ(0u, layout::RunTranslator());

  const layout::Values data = layout::ReadValues(layout::kData);
  ASSERT_EQ(3u, data.size());
  EXPECT_EQ(Bytes(528).U32(0, 0).U32(8, 0x030201).U32(12, 0x37).Str(16, "A").str(), data.at("55").second);
  EXPECT_EQ(Bytes(528).U32(0, 1).U32(4, 10).U32(12, 0xFFFFFFFF).str(), data.at("-1").second);
  EXPECT_EQ(Bytes(528).U32(0, 2).U32(12, 9000).Str(16, std::string(255, 'y')).str(), data.at("9000").second);
  const layout::Values list = layout::ReadValues(layout::kChannel);
  EXPECT_EQ(Dword("", 3).data, list.at("Total Channel").second);
  EXPECT_EQ(Bytes(40).U32(36, 0xFFFFFFFF).str(), list.at("Preset").second);

  // A count of 8 bytes is no count: nothing is converted.
  layout::DeleteTree(layout::kVideo);
  ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Raw("Total Channel", REG_BINARY, std::string(8, '\x01'))}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(0), {Dword("Frequence", 1)}));
  ASSERT_EQ(0u, layout::RunTranslator());
  EXPECT_FALSE(layout::KeyExists(layout::kData));
}

// On a machine with only part of the old layout, a run makes no key but
// "Data", and that only when it converts the channel list: every other key
// it names it only opens (a missing codec, profile, task list, recorder key
// or channel list stays missing).
TEST_F(Translator, ARunMakesNoKeyButData) {
  const std::string video = layout::kVideo;
  const std::vector<Value> fm = {Dword("ChNum", 1), Dword("Mode", 0x100), Dword("Compress", 0x70000), Dword("Daily", 0)};
  const std::vector<Value> tv = {Dword("ChNum", 2), Dword("Mode", 0), Dword("Compress", 7), Dword("Daily", 0)};
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::vector<Value>>> keys;
    bool converts;
  };
  const Row rows[] = {
      {"tasks without codec, profile or channel keys",
       {{layout::kWarden, {Dword("TaskNum", 3)}}, {TaskKey(0), fm}, {TaskKey(1), tv}, {TaskKey(2), fm}},
       false},
      {"a codec list without the task's codec, the TV key without profiles",
       {{std::string(layout::kCodec) + "\\1", {Text("Name", "one")}},
        {video + "\\ZKTV", {}},
        {layout::kWarden, {Dword("TaskNum", 2)}},
        {TaskKey(0), fm},
        {TaskKey(1), tv}},
       false},
      {"a recorder key without its task list, a channel list without a count",
       {{layout::kWarden, {Dword("TaskNum", 2)}}, {layout::kChannel, {}}, {ChannelKey(0), {Dword("Frequence", 9)}}},
       false},
      {"a channel list only",
       {{layout::kChannel, {Dword("Total Channel", 3)}}, {ChannelKey(0), {Dword("Frequence", 9)}}},
       true},
      {"the video key alone", {{video, {}}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    layout::DeleteTree(layout::kVideo);
    for (const auto& key : row.keys) ASSERT_TRUE(layout::WriteKey(key.first, key.second)) << key.first;
    std::set<std::string> want = layout::KeysBelow(layout::kSuite);
    if (row.converts) want.insert(layout::kData);
    ASSERT_EQ(0u, layout::RunTranslator());
    const std::set<std::string> got = layout::KeysBelow(layout::kSuite);
    for (const std::string& key : got) EXPECT_EQ(1u, want.count(key)) << "made " << key;
    for (const std::string& key : want) EXPECT_EQ(1u, got.count(key)) << "missing " << key;
  }
}

}  // namespace
