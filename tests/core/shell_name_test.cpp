// The file-name part of a process list entry's program file text.
#include <gtest/gtest.h>

#include <cstring>

#include "caller.h"
#include "fake_code_page.h"
#include "row_trace.h"
#include "shell_name.h"

namespace {

struct Case {
  const char* exeFile;
  const char* name;
};

// Whether the text holds a byte that the rule takes for a lead byte.
bool HoldsLeadByte(const char* text, LeadByteRule isLead) {
  for (; *text != '\0'; ++text) {
    if (isLead(static_cast<unsigned char>(*text))) return true;
  }
  return false;
}

// singleByteOnly: the rows that the rule reads as single-byte texts only.
void ExpectNames(suite_test::Caller caller, const Case* cases, size_t count, LeadByteRule isLead,
                 bool singleByteOnly = false) {
  const auto trace = caller.Trace();
  for (size_t i = 0; i < count; ++i) {
    if (singleByteOnly && HoldsLeadByte(cases[i].exeFile, isLead)) continue;
    SCOPED_TRACE(suite_test::RowTrace("exeFile", cases[i].exeFile));
    const char* got = ShellFileNameOf(cases[i].exeFile, isLead);
    EXPECT_STREQ(cases[i].name, got);
    // The name is the tail of the same text, never a copy.
    EXPECT_EQ(cases[i].exeFile + std::strlen(cases[i].exeFile) - std::strlen(got), got);
  }
}

TEST(ShellFileName, SingleByteTexts) {
  const Case cases[] = {
      {"C:\\WINDOWS\\EXPLORER.EXE", "EXPLORER.EXE"},
      {"C:\\WINDOWS\\Explorer.exe", "Explorer.exe"},
      {"explorer.exe", "explorer.exe"},
      {"C:\\WINDOWS\\", ""},
      {"\\", ""},
      {"", ""},
      {"a\\b\\c\\IEXPLORER.EXE", "IEXPLORER.EXE"},
      {"C:\\dir.with\\explorer.exe.old", "explorer.exe.old"},
      {"C:/WINDOWS/explorer.exe", "C:/WINDOWS/explorer.exe"},  // only backslashes split
      // In a single-byte code page 0x95 is a character of its own.
      {"\x95\\explorer.exe", "explorer.exe"},
  };
  {
    SCOPED_TRACE("no lead bytes");
    ExpectNames(SUITE_HERE, cases, sizeof cases / sizeof cases[0], NoLeadBytes);
  }
  // The machine's own rule (the native build's is single-byte) on the rows
  // that are single-byte texts in its code page too: in 932 the last row
  // is one character and a name (DoubleByteTexts).
  SCOPED_TRACE("lead bytes of the code page");
  ExpectNames(SUITE_HERE, cases, sizeof cases / sizeof cases[0], AnsiLeadByte, true);
}

// 0x95 0x5C is one character; only a backslash that stands as a character
// of its own splits the text.
TEST(ShellFileName, DoubleByteTexts) {
  const Case cases[] = {
      {"\x95\\explorer.exe", "\x95\\explorer.exe"},
      {"C:\\WINDOWS\\\x95\\explorer.exe", "\x95\\explorer.exe"},
      {"C:\\\x95\\\\explorer.exe", "explorer.exe"},  // folder name ending in 0x5C as second byte
      {"C:\\\x95\\", "\x95\\"},                       // no separator at the end: the name is the character
      {"C:\\\x83\\\x83\\x.exe", "\x83\\\x83\\x.exe"},
      {"\xE0\\\\\\", ""},
      {"C:\\a\x95", "a\x95"},  // a lead byte at the text's end is a byte of its own
      {"C:\\a\x95\\", "a\x95\\"},
      {"\xA0\\x.exe", "x.exe"},  // 0xA0 is no lead byte here
  };
  ExpectNames(SUITE_HERE, cases, sizeof cases / sizeof cases[0], FakeLeadByte);
}

}  // namespace
