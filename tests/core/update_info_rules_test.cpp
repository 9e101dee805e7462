// The update record's version test and update check, as tables.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_code_page.h"
#include "row_trace.h"
#include "suitelib/update_info_rules.h"
#include "update_fields.h"

namespace {

struct VersionCase {
  const char* a;
  const char* b;
  int lower;
};

TEST(AnyVersionFieldLower, Table) {
  const VersionCase cases[] = {
      {"5.13.01.2003-1.00", "5.13.01.2003-1.00", 0},
      {"5.13.01.2003-1.00", "5.13.01.2003-1.01", 1},
      {"5.13.01.2003-1.01", "5.13.01.2003-1.00", 0},
      {"6.00.00.0000-0.00", "5.99.99.9999-9.99", 1},  // not an ordering: any field counts
      {"5.99.99.9999-9.99", "6.00.00.0000-0.00", 1},
      {"5.20.01.2003-1.00", "5.13.02.2003-1.00", 1},  // the third field
      {"5.13.01.2003", "5.13.01.2003-1.00", 1},       // the short text is lower in field 5
      {"5.13.01.2003-1.00", "5.13.01.2003", 1},       // NULs make field 6 negative: very large
      {"5.13.01.2003", "5.13.01.2003", 0},
      {"", "", 0},
      {"", "5.13.01.2003-1.00", 1},
      {"5.13.01.2003-1.00", "", 1},
      {"4.13.01.2003-1.00", "5.13.01.2003-1.00", 1},  // field 1
      {"5.12.01.2003-1.00", "5.13.01.2003-1.00", 1},  // field 2
      {"5.13.01.2002-1.00", "5.13.01.2003-1.00", 1},  // field 4
      {"5.13.01.2003-0.00", "5.13.01.2003-1.00", 1},  // field 5
      {"5x13y01z2003_1#00", "5.13.01.2003-1.00", 0},  // positions between fields are not read
      {"\xE9.13.01.2003-1.00", "5.13.01.2003-1.00", 0},  // a high character is negative: very large
      {"5.13.01.2003-1.00", "\xE9.13.01.2003-1.00", 1},
      {"5.1", "5.13.01.2003-1.00", 1},  // fields 2 to 4 very large, but NUL in field 5 is lower
      {"5.13.01.2003-1.00 and more", "5.13.01.2003-1.00", 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].lower, AnyVersionFieldLower(cases[i].a, cases[i].b))
        << suite_test::RowTrace("a", cases[i].a, "b", cases[i].b);
  }
}

TEST(AnyVersionFieldLower, ReadsNoBytePastTheTextsEnd) {
  // The short texts end right before memory that must not be read (the
  // sanitizers of the native build see any read past it).
  char* a = new char[5];
  char* b = new char[1];
  std::memcpy(a, "5.13", 5);
  b[0] = '\0';
  EXPECT_EQ(1, AnyVersionFieldLower(a, b));  // field 1: '5' against NUL; field 2 13 against -528
  EXPECT_EQ(1, AnyVersionFieldLower(b, a));
  delete[] a;
  delete[] b;
}

TEST(UpdateRecord, ValidityAndTextFields) {
  UpdateInfo info{};
  EXPECT_EQ(1, UpdateInfoValidity(info));
  std::int32_t* numbers[] = {&info.timeYear, &info.timeMon, &info.timeDay,    &info.timeHour,
                             &info.timeMin,  &info.timeSec, &info.versionMax, &info.versionMin};
  for (size_t i = 0; i < 8; ++i) {
    *numbers[i] = 255;
    EXPECT_EQ(0, UpdateInfoValidity(info)) << "number " << i;
    *numbers[i] = -255;
    EXPECT_EQ(1, UpdateInfoValidity(info)) << "number " << i;
  }

  char field[UPDATE_TEXT_SIZE];
  std::memset(field, 0xbd, sizeof field);
  StoreUpdateText(field, "tool.exe");
  EXPECT_STREQ("tool.exe", field);
  for (size_t i = 8; i < sizeof field; ++i) EXPECT_EQ(0, field[i]) << "byte " << i;
  StoreUpdateText(field, "0123456789012345678901234567890123456789");
  EXPECT_STREQ("01234567890123456789012345678", field);  // 29 characters and the NUL
  StoreUpdateText(field, nullptr);
  EXPECT_STREQ("", field);

  // Two-byte characters: the cut falls before one that would straddle the
  // 29th byte, and the rest of the field stays zero.
  struct Row {
    std::string text;
    std::string stored;
  } const rows[] = {
      {std::string(40, '\x95'), std::string(28, '\x95')},
      {"a" + std::string(40, '\x95'), "a" + std::string(28, '\x95')},
      {std::string(27, 'x') + "\x83\\", std::string(27, 'x') + "\x83\\"},
      {std::string(28, 'x') + "\x83\\", std::string(28, 'x')},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("text", rows[i].text));
    std::memset(field, 0xbd, sizeof field);
    StoreUpdateText(field, rows[i].text.c_str(), FakeLeadByte);
    EXPECT_EQ(rows[i].stored, std::string(field));
    for (size_t b = rows[i].stored.size(); b < sizeof field; ++b) EXPECT_EQ(0, field[b]) << "byte " << b;
  }
}

// Records for the check: entries given as {name, version, in use}.
struct EntryRow {
  const char* name;
  const char* version;
  int inUse;
};

void Fill(UpdateInfo& info, std::initializer_list<EntryRow> entries) {
  std::memset(&info, 0, sizeof info);
  info.valid = 1;
  int i = 0;
  for (const EntryRow& e : entries) {
    StoreUpdateText(info.files[i].name, e.name);
    StoreUpdateText(info.files[i].version, e.version);
    info.files[i].inUse = e.inUse;
    info.files[i].pathCode = e.inUse ? PathCode{SuiteDir} : UPDATE_NO_PATH;
    ++i;
  }
}

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(&PendingUpdates, 0, sizeof PendingUpdates); }
  void TearDown() override { std::memset(&PendingUpdates, 0, sizeof PendingUpdates); }
};

TEST_F(UpdateCheck, ValidityDecidesBeforeAnyEntry) {
  UpdateInfo installed;
  Fill(installed, {{"tool.exe", "5.13.01.2003-1.00", 1}});
  Fill(PendingUpdates, {{"tool.exe", "5.13.01.2003-1.01", 1}});
  UpdateInfo before;
  std::memcpy(&before, &PendingUpdates, sizeof before);

  installed.valid = 0;
  EXPECT_EQ(1, CheckForUpdates(&installed, 1));
  EXPECT_EQ("", suite_test::UpdateInfoDifference(before, PendingUpdates)) << "untouched";
  EXPECT_EQ(0, CheckForUpdates(&installed, 0));
  EXPECT_EQ("", suite_test::UpdateInfoDifference(before, PendingUpdates)) << "untouched";
  EXPECT_EQ(1, CheckForUpdates(nullptr, 1));

  installed.valid = 1;
  EXPECT_EQ(0, CheckForUpdates(&installed, 0));
  EXPECT_EQ("", suite_test::UpdateInfoDifference(before, PendingUpdates)) << "untouched";
}

TEST_F(UpdateCheck, MarksMissingUnusedAndLowerEntries) {
  UpdateInfo installed;
  Fill(installed, {
                      {"tool.exe", "5.13.01.2003-1.00", 1},   // 0
                      {"same.dll", "5.13.01.2003-1.00", 1},   // 1
                      {"gone.exe", "5.13.01.2003-1.00", 0},   // 2: named but not in use
                      {"", "", 0},                            // 3: an empty name matches nothing
                      {"old.sys", "5.13.01.2002-1.00", 1},    // 4
                      {"newer.ocx", "5.14.01.2003-1.00", 1},  // 5
                  });
  Fill(PendingUpdates, {
                           {"NEWTOOL.EXE", "5.13.01.2003-1.00", 1},  // 0: contains tool.exe, equal
                           {"same.dll", "5.13.01.2003-1.00", 1},     // 1: equal version
                           {"same.dll", "5.13.01.2003-1.01", 1},     // 2: one field lower installed
                           {"gone.exe", "5.13.01.2003-1.00", 1},     // 3: installed entry not in use
                           {"absent.bin", "1.00.00.0000-0.00", 1},   // 4: missing
                           {"old.sys", "5.13.01.2003-1.00", 1},      // 5: lower
                           {"newer.ocx", "5.13.02.2003-1.00", 1},    // 6: any field: 01 < 02
                           {"absent.bin", "1.00.00.0000-0.00", 0},   // 7: not in use: never marked
                       });
  PendingUpdates.files[150].needsUpdate = 1;  // stale marks are cleared
  const int expected[] = {0, 0, 1, 1, 1, 1, 1, 0};
  EXPECT_EQ(1, CheckForUpdates(&installed, 1));
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("entry", i, "name", PendingUpdates.files[i].name));
    EXPECT_EQ(expected[i], PendingUpdates.files[i].needsUpdate);
    EXPECT_EQ(expected[i], PendingUpdates.files[i].inUse);
  }
  for (int i = 8; i < UPDATE_FILE_CAPACITY; ++i) {
    EXPECT_EQ(0, PendingUpdates.files[i].needsUpdate) << "entry " << i;
    EXPECT_EQ(0, PendingUpdates.files[i].inUse) << "entry " << i;
  }
}

TEST_F(UpdateCheck, ContainmentFindsTheFirstMatchAndEmptyNamesMatchNothing) {
  UpdateInfo installed;
  Fill(installed, {
                      {"", "", 1},                            // 0: empty name in use: never a match
                      {"TOOL.EXE", "5.13.01.2003-1.00", 0},   // 1: first match, not in use
                      {"tool.exe", "9.99.99.9999-9.99", 1},   // 2: later match is not looked at
                  });
  Fill(PendingUpdates, {{"newtool.exe", "5.13.01.2003-1.00", 1}, {"", "5.13.01.2003-1.00", 1}});
  EXPECT_EQ(1, CheckForUpdates(&installed, 1));
  EXPECT_EQ(1, PendingUpdates.files[0].needsUpdate);
  EXPECT_EQ(1, PendingUpdates.files[1].needsUpdate) << "an empty pending name contains nothing";

  // The installed side is searched over all 200 entries.
  Fill(installed, {});
  installed.files[199].inUse = 1;
  StoreUpdateText(installed.files[199].name, "tool.exe");
  StoreUpdateText(installed.files[199].version, "5.13.01.2003-1.00");
  Fill(PendingUpdates, {{"tool.exe", "5.13.01.2003-1.00", 1}});
  EXPECT_EQ(0, CheckForUpdates(&installed, 1));
  EXPECT_EQ(0, PendingUpdates.files[0].inUse);
}

TEST_F(UpdateCheck, NothingToUpdateLeavesNoEntryInUse) {
  UpdateInfo installed;
  Fill(installed, {{"a.exe", "5.13.01.2003-1.00", 1}, {"b.exe", "5.13.01.2003-1.00", 1}});
  Fill(PendingUpdates, {{"a.exe", "5.13.01.2003-1.00", 1}, {"b.exe", "5.13.01.2002-1.00", 1}});
  PendingUpdates.files[199].inUse = 1;  // the last entry takes part too
  StoreUpdateText(PendingUpdates.files[199].name, "a.exe");
  StoreUpdateText(PendingUpdates.files[199].version, "5.13.01.2003-1.00");
  EXPECT_EQ(0, CheckForUpdates(&installed, 1));
  for (int i = 0; i < UPDATE_FILE_CAPACITY; ++i) EXPECT_EQ(0, PendingUpdates.files[i].inUse) << "entry " << i;
}

TEST_F(UpdateCheck, FieldsFilledToTheirLastByteAreReadNoFurther) {
  UpdateInfo installed;
  Fill(installed, {{"x", "5.13.01.2003-1.00", 1}});
  std::memset(installed.files[0].name, 'a', UPDATE_TEXT_SIZE);  // no NUL in the field
  Fill(PendingUpdates, {{"x", "5.13.01.2003-1.00", 1}});
  std::memset(PendingUpdates.files[0].name, 'a', UPDATE_TEXT_SIZE);
  std::memset(PendingUpdates.files[0].version, '9', UPDATE_TEXT_SIZE);
  EXPECT_EQ(1, CheckForUpdates(&installed, 1));  // same 30-character name; installed version lower
  EXPECT_EQ(1, PendingUpdates.files[0].needsUpdate);
}

}  // namespace
