// The translator's record rules: packing, text fields, dates, channel merges,
// table commits and the order in which numbered subkeys are visited.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake_code_page.h"
#include "task_record.h"
#include "row_trace.h"

namespace {

using translator::ChannelRecord;
using translator::ChannelTables;
using translator::ReadNumber;
using translator::RunDate;
using translator::TaskRecord;
using translator::TaskTexts;
using translator::TaskValues;
using suite_test::Hex;
using suite_test::RowTrace;

// A number as read from the old data: its value, or absent.
std::string NumberText(ReadNumber n) { return n.present ? std::to_string(n.value) : "absent"; }

TEST(TaskRecordRules, PacksTheTvCompressionWord) {
  struct Row {
    uint32_t compress, mts, packed;
  };
  const Row rows[] = {
      {7, 0x30002, 0x01010207},          // bits 16 and 17 of MTS_mode, low byte 2
      {0x105, 0, 0x05},                  // only the low byte of Compress
      {0xFFFFFFFF, 0xFFFFFFFF, 0x0101FFFF},  // nothing else leaks in
      {0, 0x10000, 0x00010000},
      {0, 0x20000, 0x01000000},
      {0, 0xFC00FF, 0x0000FF00},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    EXPECT_EQ(rows[i].packed, translator::PackTvCompression(rows[i].compress, rows[i].mts))
        << RowTrace("compress", Hex(rows[i].compress), "mts", Hex(rows[i].mts));
}

TEST(TaskRecordRules, CutsTextsAtTheFieldEndWithTheirNul) {
  struct Row {
    size_t length;
    size_t stored;
  };
  const Row rows[] = {{0, 0}, {1, 1}, {6, 6}, {7, 7}, {8, 7}, {100, 7}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(RowTrace("length", rows[i].length));
    char field[8 + 2];
    std::memset(field, 0xbd, sizeof field);
    const std::string text(rows[i].length, 'x');
    translator::CopyTextField(field + 1, 8, text.c_str(), NoLeadBytes);
    EXPECT_EQ(std::string(rows[i].stored, 'x'), std::string(field + 1));
    EXPECT_EQ(static_cast<char>(0xbd), field[0]);
    EXPECT_EQ(static_cast<char>(0xbd), field[9]);
  }
  char field[4] = {'a', 'b', 'c', '\0'};
  translator::CopyTextField(field, sizeof field, nullptr, FakeLeadByte);
  EXPECT_STREQ("abc", field);
}

// In a double-byte code page the cut falls before a character that would
// straddle the field's last byte; the rest of the field stays zero, so a
// reader walking by character meets the NUL.
TEST(TaskRecordRules, CutsDoubleByteTextsAtTheLastWholeCharacter) {
  struct Row {
    const char* text;
    const char* stored;  // in a field of 8 bytes
  } const rows[] = {
      {"\x95\\\x95\\\x95\\\x95\\", "\x95\\\x95\\\x95\\"},    // 8 bytes: the fourth character goes
      {"a\x95\\\x95\\\x95\\", "a\x95\\\x95\\\x95\\"},           // 7 bytes fit whole
      {"ab\x95\\\x95\\\x95\\", "ab\x95\\\x95\\"},              // the third character would end at byte 8
      {"abcdef\x83\\", "abcdef"},
      {"abcde\x83\\", "abcde\x83\\"},
      {"abcdefg\x83", "abcdefg"},
      {"abcdef\x83", "abcdef\x83"},  // a lead byte at the text's end is a byte of its own
      {"abcdefgh", "abcdefg"},
      {"\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0", "\xA0\xA0\xA0\xA0\xA0\xA0\xA0"},  // no lead bytes
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    char field[8 + 2];
    std::memset(field, 0, sizeof field);
    field[0] = field[9] = static_cast<char>(0xbd);
    SCOPED_TRACE(RowTrace("text", rows[i].text));
    translator::CopyTextField(field + 1, 8, rows[i].text, FakeLeadByte);
    EXPECT_EQ(std::string(rows[i].stored), std::string(field + 1));
    EXPECT_EQ(static_cast<char>(0xbd), field[0]);
    EXPECT_EQ(static_cast<char>(0xbd), field[9]);
  }
}

TaskValues SampleTask() {
  TaskValues v;
  std::memset(&v, 0, sizeof v);
  v.mode = 0x100 | 3;
  v.channel = 12;
  v.lapse = ReadNumber{true, 90};
  v.compress = 0x00030005;
  v.daily = 0;
  const uint32_t dates[6] = {0x107E9, 12, 24, 2025, 12, 25};  // a year above 65535
  const uint32_t times[6] = {20, 15, 0, 21, 45, 30};
  std::memcpy(v.date, dates, sizeof dates);
  std::memcpy(v.time, times, sizeof times);
  return v;
}

const TaskTexts kSampleTexts = {"MPEG Layer-3", "Late show", "C:\\Rec\\late.mp3"};

TEST(TaskRecordRules, FillsEveryFieldOfAnFmTask) {
  TaskRecord r;
  std::memset(&r, 0, sizeof r);
  translator::BuildTaskRecord(SampleTask(), kSampleTexts, RunDate{2026, 12, 17}, &r, NoLeadBytes);
  EXPECT_EQ(0x103u, r.nMode);
  EXPECT_EQ(12u, r.nChannel);
  EXPECT_EQ(0u, r.nDaily);
  EXPECT_EQ(90u, r.nLapse);
  EXPECT_EQ(0x00030005u, r.nCompression);
  EXPECT_EQ(0x07E9, r.stStart.wYear);  // low 16 bits only
  EXPECT_EQ(12, r.stStart.wMonth);
  EXPECT_EQ(24, r.stStart.wDay);
  EXPECT_EQ(2025, r.stEnd.wYear);
  EXPECT_EQ(25, r.stEnd.wDay);
  EXPECT_EQ(20, r.stStart.wHour);
  EXPECT_EQ(15, r.stStart.wMinute);
  EXPECT_EQ(45, r.stEnd.wMinute);
  EXPECT_EQ(30, r.stEnd.wSecond);
  EXPECT_EQ(0, r.stStart.wDayOfWeek);
  EXPECT_EQ(0, r.stEnd.wMilliseconds);
  EXPECT_STREQ("MPEG Layer-3", r.szCompressionName);
  EXPECT_STREQ("Late show", r.szComments);
  EXPECT_STREQ("C:\\Rec\\late.mp3", r.szSaveAs);
  for (size_t i = 0; i < sizeof r.reserved; ++i) EXPECT_EQ(0, r.reserved[i]) << "byte " << i;
}

TEST(TaskRecordRules, DailyTasksTakeTheRunDateAndTvTasksThePackedWord) {
  TaskValues v = SampleTask();
  v.mode = 2;
  v.daily = 5;
  v.compress = 0x105;
  v.mtsMode = 0x10001;
  v.lapse = ReadNumber{false, 77};
  TaskRecord r;
  std::memset(&r, 0, sizeof r);
  translator::BuildTaskRecord(v, kSampleTexts, RunDate{2026, 2, 28}, &r, NoLeadBytes);
  EXPECT_EQ(5u, r.nDaily);
  EXPECT_EQ(0u, r.nLapse);
  EXPECT_EQ(0x00010105u, r.nCompression);
  EXPECT_EQ(2026, r.stStart.wYear);
  EXPECT_EQ(2, r.stStart.wMonth);
  EXPECT_EQ(28, r.stStart.wDay);
  EXPECT_EQ(2026, r.stEnd.wYear);
  EXPECT_EQ(2, r.stEnd.wMonth);
  EXPECT_EQ(28, r.stEnd.wDay);
  EXPECT_EQ(20, r.stStart.wHour);  // times are read for daily tasks too
  EXPECT_EQ(0, r.stStart.wDayOfWeek);
}

TEST(TaskRecordRules, LongTextsEndInTheirFieldsLastByte) {
  TaskValues v = SampleTask();
  const std::string name(300, 'n'), saveAs(300, 's'), comments(600, 'c');
  const TaskTexts texts = {name.c_str(), comments.c_str(), saveAs.c_str()};
  TaskRecord r;
  std::memset(&r, 0, sizeof r);
  translator::BuildTaskRecord(v, texts, RunDate{2026, 1, 1}, &r, NoLeadBytes);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&r);
  EXPECT_EQ(std::string(127, 'n'), std::string(r.szCompressionName));
  EXPECT_EQ(0, bytes[255]);
  EXPECT_EQ('s', bytes[509]);
  EXPECT_EQ(0, bytes[510]);
  EXPECT_EQ('c', bytes[511]);
  EXPECT_EQ('c', bytes[1022]);
  EXPECT_EQ(0, bytes[1023]);
}

// The three texts of a record, each with a double-byte character across its
// field's last byte: every field ends after its last whole character.
TEST(TaskRecordRules, DoubleByteTextsEndOnAWholeCharacter) {
  TaskValues v = SampleTask();
  // 127, 254 and 512 bytes of room: two-byte characters alone cross the
  // odd limit, one single-byte character first crosses the even ones.
  std::string name, saveAs = "s", comments = "c";
  for (int i = 0; i < 300; ++i) {
    name += "\x95\\";
    saveAs += "\x83\\";
    comments += "\xE0\\";
  }
  const TaskTexts texts = {name.c_str(), comments.c_str(), saveAs.c_str()};
  TaskRecord r;
  std::memset(&r, 0, sizeof r);
  translator::BuildTaskRecord(v, texts, RunDate{2026, 1, 1}, &r, FakeLeadByte);
  EXPECT_EQ(name.substr(0, 126), std::string(r.szCompressionName));
  EXPECT_EQ(0, r.szCompressionName[126]);
  EXPECT_EQ(0, r.szCompressionName[127]);
  EXPECT_EQ(saveAs.substr(0, 253), std::string(r.szSaveAs));
  EXPECT_EQ(0, r.szSaveAs[253]);
  EXPECT_EQ(0, r.szSaveAs[254]);
  EXPECT_EQ(comments.substr(0, 511), std::string(r.szComments));
  EXPECT_EQ(0, r.szComments[511]);
  EXPECT_EQ(0, r.szComments[512]);
}

ChannelTables EmptyTables() {
  ChannelTables t;
  std::memset(&t, 0, sizeof t);
  return t;
}

TEST(ChannelRules, NewRecordsTakeTheNextPositionAndValidPresetsOnly) {
  struct Row {
    ReadNumber preset, favor;
    uint32_t wantPreset, wantFavor;
    bool presetEntry;
  };
  const Row rows[] = {
      {{true, 4}, {true, 7}, 4, 7, true},     {{true, 11}, {false, 0}, 0, 0, false},
      {{true, 0}, {true, 0}, 0, 0, false},    {{false, 0}, {true, 1}, 0, 1, false},
      {{true, 10}, {false, 0}, 10, 0, true},  {{true, 0xFFFFFFFF}, {false, 0}, 0, 0, false},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(testing::Message() << "preset " << NumberText(rows[i].preset) << ", favourite "
                                    << NumberText(rows[i].favor));
    ChannelTables t = EmptyTables();
    t.count = 3;
    ChannelRecord r;
    std::memset(&r, 0, sizeof r);
    translator::BuildChannelRecord(9870, "Radio", 6, rows[i].preset, rows[i].favor, &r);
    EXPECT_EQ(0u, r.nIndex);  // given when it is written
    r.nIndex = t.count;
    EXPECT_EQ(9870u, r.nFrequency);
    EXPECT_EQ(rows[i].wantPreset, r.nPreset);
    EXPECT_EQ(rows[i].wantFavor, r.nFavorite);
    EXPECT_STREQ("Radio", r.szName);
    translator::CommitNewChannelRecord(r, &t);
    translator::CommitPresetClaim(r, &t);
    EXPECT_EQ(4u, t.count);
    EXPECT_EQ(9870u, t.channel[3]);
    for (uint32_t k = 0; k < 10; ++k)
      EXPECT_EQ(rows[i].presetEntry && k + 1 == rows[i].wantPreset ? 9870u : 0u, t.preset[k]) << "preset entry " << k;
  }
}

TEST(ChannelRules, NameCopiesAtMost255Bytes) {
  const std::string name(300, 'a');
  ChannelRecord r;
  std::memset(&r, 0, sizeof r);
  translator::BuildChannelRecord(1, name.data(), 300, ReadNumber{false, 0}, ReadNumber{false, 0}, &r);
  EXPECT_EQ(std::string(255, 'a'), std::string(r.szName));
  for (size_t i = 255; i < sizeof r.szName; ++i) EXPECT_EQ(0, r.szName[i]) << "byte " << i;
}

TEST(ChannelRules, MergesKeepTheFirstFavouriteAndTheFirstValidPreset) {
  struct Row {
    uint32_t havePreset, haveFavor;
    ReadNumber preset, favor;
    uint32_t wantPreset, wantFavor;
    bool claims;
  };
  const Row rows[] = {
      {0, 0, {true, 4}, {true, 1}, 4, 1, true},     // first without, second with
      {2, 1, {true, 4}, {true, 2}, 2, 1, false},    // first ones stay
      {0, 0, {true, 11}, {true, 0}, 0, 0, false},   // an invalid preset is not taken
      {0, 0, {false, 0}, {false, 0}, 0, 0, false},  // nothing to merge
      {0, 3, {true, 1}, {true, 9}, 1, 3, true},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(testing::Message() << "have preset " << rows[i].havePreset << ", have favourite "
                                    << rows[i].haveFavor << ", preset " << NumberText(rows[i].preset) << ", favourite "
                                    << NumberText(rows[i].favor));
    ChannelRecord r;
    std::memset(&r, 0, sizeof r);
    r.nIndex = 1;
    r.nFrequency = 500;
    r.nPreset = rows[i].havePreset;
    r.nFavorite = rows[i].haveFavor;
    EXPECT_EQ(rows[i].claims, translator::MergeChannelRecord(rows[i].preset, rows[i].favor, &r));
    EXPECT_EQ(rows[i].wantPreset, r.nPreset);
    EXPECT_EQ(rows[i].wantFavor, r.nFavorite);
    EXPECT_EQ(1u, r.nIndex);
  }
}

TEST(ChannelRules, APresetClaimChangesOnlyItsPresetEntry) {
  ChannelTables t = EmptyTables();
  t.count = 2;
  t.preset[4] = 700;  // an earlier frequency took preset 5
  ChannelRecord r;
  std::memset(&r, 0, sizeof r);
  r.nFrequency = 500;
  r.nPreset = 11;  // no preset: nothing changes
  translator::CommitPresetClaim(r, &t);
  EXPECT_EQ(700u, t.preset[4]);
  r.nPreset = 5;
  translator::CommitPresetClaim(r, &t);
  EXPECT_EQ(500u, t.preset[4]);
  EXPECT_EQ(2u, t.count);
  for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(k == 4 ? 500u : 0u, t.preset[k]) << "entry " << k;
}

TEST(ChannelRules, TheTableStopsAt1024Frequencies) {
  ChannelTables t = EmptyTables();
  for (uint32_t f = 1; f <= 1030; ++f) {
    if (!translator::ChannelTableHasRoom(t)) break;
    ChannelRecord r;
    std::memset(&r, 0, sizeof r);
    translator::BuildChannelRecord(f, nullptr, 0, ReadNumber{false, 0}, ReadNumber{false, 0}, &r);
    translator::CommitNewChannelRecord(r, &t);
  }
  EXPECT_EQ(1024u, t.count);
  EXPECT_EQ(1024u, t.channel[1023]);
  EXPECT_FALSE(translator::ChannelTableHasRoom(t));
}

// A whole list planned, then written with some writes refused: indices and
// table entries go only to written records, and each preset entry to the
// written record with the latest claim of that preset in list order.
TEST(ChannelPlan, TablesNameOnlyWrittenRecords) {
  struct Channel {
    uint32_t frequency;
    uint32_t preset;  // 0: none read
  };
  struct Row {
    const char* what;
    std::vector<Channel> list;
    std::vector<uint32_t> refused;  // frequencies whose write fails
    std::vector<uint32_t> table;    // channel table, in index order
    uint32_t presetEntry[3];        // entries of presets 1 to 3
  };
  const uint32_t A = 100, B = 200, C = 300;
  const Row rows[] = {
      {"a merge claims last", {{A, 0}, {B, 3}, {A, 3}}, {}, {A, B}, {0, 0, A}},
      {"the last claimant's write fails", {{A, 0}, {B, 3}, {A, 3}}, {A}, {B}, {0, 0, B}},
      {"a new frequency claims last", {{A, 2}, {B, 0}, {C, 2}}, {}, {A, B, C}, {0, C, 0}},
      {"a refused frequency leaves its index to the next", {{A, 2}, {B, 0}, {C, 2}}, {B}, {A, C}, {0, C, 0}},
      {"the first claim stays when the later write fails", {{A, 1}, {B, 1}, {A, 2}}, {B}, {A}, {A, 0, 0}},
      {"every write fails", {{A, 1}, {B, 2}}, {A, B}, {}, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    std::unique_ptr<translator::ChannelPlan> plan(new translator::ChannelPlan);
    std::memset(plan.get(), 0, sizeof *plan);
    for (uint32_t i = 0; i < row.list.size(); ++i) {
      const ReadNumber preset{row.list[i].preset != 0, row.list[i].preset};
      translator::PlannedChannel* planned = translator::FindPlannedChannel(plan.get(), row.list[i].frequency);
      if (planned != nullptr)
        translator::PlanMergedChannel(preset, ReadNumber{false, 0}, i, planned);
      else
        translator::PlanNewChannel(row.list[i].frequency, nullptr, 0, preset, ReadNumber{false, 0}, i, plan.get());
    }
    ChannelTables t = EmptyTables();
    for (uint32_t r = 0; r < plan->count; ++r) {
      translator::PlannedChannel* planned = &plan->channels[r];
      translator::PrepareChannelWrite(t, planned);
      bool refused = false;
      for (uint32_t f : row.refused) refused = refused || f == planned->record.nFrequency;
      if (!refused) translator::CommitChannelWrite(planned, &t);
    }
    translator::CommitPresetClaims(*plan, &t);

    ASSERT_EQ(row.table.size(), t.count) << row.what;
    for (uint32_t k = 0; k < t.count; ++k) {
      EXPECT_EQ(row.table[k], t.channel[k]) << row.what << ": table entry " << k;
      const translator::PlannedChannel* planned = translator::FindPlannedChannel(plan.get(), row.table[k]);
      ASSERT_NE(nullptr, planned) << row.what;
      EXPECT_EQ(k, planned->record.nIndex) << row.what << ": index of " << row.table[k];
    }
    for (uint32_t k = 0; k < 10; ++k)
      EXPECT_EQ(k < 3 ? row.presetEntry[k] : 0u, t.preset[k]) << row.what << ": preset " << k + 1;
  }
}

TEST(ChannelPlan, HoldsAtMostTheTablesFrequencies) {
  std::unique_ptr<translator::ChannelPlan> plan(new translator::ChannelPlan);
  std::memset(plan.get(), 0, sizeof *plan);
  for (uint32_t f = 1; f <= 1030; ++f)
    if (translator::FindPlannedChannel(plan.get(), f) == nullptr && translator::ChannelPlanHasRoom(*plan))
      translator::PlanNewChannel(f, nullptr, 0, ReadNumber{false, 0}, ReadNumber{false, 0}, f, plan.get());
  EXPECT_EQ(1024u, plan->count);
  EXPECT_EQ(nullptr, translator::FindPlannedChannel(plan.get(), 1025));
  // A repeat of a planned frequency still merges.
  translator::PlannedChannel* first = translator::FindPlannedChannel(plan.get(), 1);
  ASSERT_NE(nullptr, first);
  translator::PlanMergedChannel(ReadNumber{true, 4}, ReadNumber{false, 0}, 2000, first);
  EXPECT_EQ(4u, first->record.nPreset);
  EXPECT_EQ(2000u, first->presetClaim);
}

TEST(SubkeyOrder, NamesMapToTheIndexThatPrintsThem) {
  struct Row {
    const char* name;
    bool match;
    uint32_t index;
  };
  const Row rows[] = {
      {"task0", true, 0},
      {"task7", true, 7},
      {"TASK12", true, 12},
      {"Task2147483647", true, 0x7FFFFFFFu},
      {"task-2147483648", true, 0x80000000u},
      {"task-1", true, 0xFFFFFFFFu},
      {"task-294967297", true, 4000000000u - 1},
      {"task2147483648", false, 0},
      {"task-2147483649", false, 0},
      {"task-0", false, 0},
      {"task00", false, 0},
      {"task07", false, 0},
      {"task+7", false, 0},
      {"task 7", false, 0},
      {"task7 ", false, 0},
      {"task", false, 0},
      {"task-", false, 0},
      {"tas", false, 0},
      {"tasks1", false, 0},
      {"Channel3", false, 0},
      {"task99999999999999999999", false, 0},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(RowTrace("name", rows[i].name));
    uint32_t index = 0xbdbdbdbd;
    EXPECT_EQ(rows[i].match, translator::LoopIndexOfName(rows[i].name, "task", &index));
    if (rows[i].match) {
      EXPECT_EQ(rows[i].index, index);
    }
  }
}

// Drives the window as the visit does: one pass over the same indices per
// window, until a used-up window leaves nothing out. Gives every index handed
// out and the number of passes.
std::string VisitInWindows(const std::vector<uint32_t>& listed, size_t capacity, uint32_t count, int* passes) {
  std::vector<uint32_t> slots(capacity);
  translator::LoopIndexWindow window;
  window.Reset(slots.data(), capacity, count);
  std::string out;
  *passes = 0;
  do {
    window.BeginPass();
    for (uint32_t index : listed) window.Offer(index);
    window.EndPass();
    ++*passes;
    uint32_t index = 0;
    while (window.Take(&index)) out += std::to_string(index) + " ";
  } while (window.MoreAfterWindow());
  return out;
}

TEST(SubkeyOrder, HandsOutIndicesBelowTheCountAscendingWindowByWindow) {
  const std::vector<uint32_t> mixed = {0xFFFFFFFFu, 12, 0x80000000u, 3, 0, 7};
  const struct {
    const char* name;
    std::vector<uint32_t> listed;
    size_t capacity;
    uint32_t count;
    const char* visited;
    int passes;
  } rows[] = {
      {"all in one window", mixed, 6, 4000000000u, "0 3 7 12 2147483648 ", 1},
      {"count cuts off the high indices", mixed, 6, 8, "0 3 7 ", 1},
      {"count of zero", mixed, 6, 0, "", 1},
      {"nothing listed", {}, 2, 10, "", 1},
      {"exactly one window: one more pass finds nothing", {4, 1}, 2, 10, "1 4 ", 1},
      {"one more than a window", {4, 9, 1}, 2, 10, "1 4 9 ", 2},
      {"window of one", {5, 2, 3, 1}, 1, 4, "1 2 3 ", 3},
      {"windows fill exactly", {6, 5, 4, 3, 2, 1}, 2, 100, "1 2 3 4 5 6 ", 3},
      {"index zero first, in a later window too", {3, 0, 2, 1}, 3, 10, "0 1 2 3 ", 2},
      {"out-of-count indices do not use up a window", {50, 60, 1, 70, 2}, 2, 10, "1 2 ", 1},
      {"a repeated index is visited once", {2, 2, 1, 2}, 2, 10, "1 2 ", 2},
      {"top of the count range", {0xFFFFFFFEu, 0, 0xFFFFFFFDu}, 1, 0xFFFFFFFFu, "0 4294967293 4294967294 ", 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    int passes = 0;
    EXPECT_EQ(row.visited, VisitInWindows(row.listed, row.capacity, row.count, &passes));
    EXPECT_EQ(row.passes, passes);
  }
}

TEST(SubkeyOrder, PlainLoopResumesAfterTheLastIndexHandedOut) {
  uint32_t slots[2];
  translator::LoopIndexWindow window;
  window.Reset(slots, 2, 100);
  EXPECT_EQ(0u, window.ResumeIndex());
  window.BeginPass();
  for (uint32_t index : {40u, 0u, 30u}) window.Offer(index);
  window.EndPass();
  uint32_t index = 0;
  ASSERT_TRUE(window.Take(&index));
  EXPECT_EQ(1u, window.ResumeIndex()) << "0 was handed out, so the loop goes on at 1";
  ASSERT_TRUE(window.Take(&index));
  EXPECT_EQ(31u, window.ResumeIndex());
  EXPECT_FALSE(window.Take(&index));
  EXPECT_TRUE(window.MoreAfterWindow());
  // A pass that breaks off (the listing failed) keeps the resume point.
  window.BeginPass();
  window.Offer(40);
  EXPECT_FALSE(window.Take(&index));
  EXPECT_EQ(31u, window.ResumeIndex());
}

}  // namespace
