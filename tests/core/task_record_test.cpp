// The task record's rules: the TV compression word, text fields cut by
// whole characters, and every field of a record filled from one old task.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_code_page.h"
#include "row_trace.h"
#include "task_record.h"

namespace {

using translator::ReadNumber;
using translator::RunDate;
using translator::TaskRecord;
using translator::TaskTexts;
using translator::TaskValues;
using suite_test::Hex;
using suite_test::RowTrace;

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

}  // namespace
