// The library's text rules under the double-byte code pages, as a program
// linking the library gets them: bounded copies end on a whole character of
// the ANSI code page, and containment walks its characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "code_pages.h"
#include "row_trace.h"
#include "suitelib/window_helpers_rules.h"
#include "suitelib/update_info_rules.h"

namespace {

using CodePageText = suite_test::CodePageTest;

TEST_F(CodePageText, BoundedCopiesEndOnAWholeCharacter) {
  const std::string c = suite_test::DoubleByteName(*page_, "");
  char field[UPDATE_TEXT_SIZE];
  std::memset(field, 0xbd, sizeof field);
  StoreUpdateText(field, (std::string(28, 'x') + c).c_str());
  EXPECT_EQ(std::string(28, 'x'), std::string(field));
  EXPECT_EQ(0, field[28]);
  StoreUpdateText(field, (std::string(27, 'x') + c).c_str());
  EXPECT_EQ(std::string(27, 'x') + c, std::string(field));

  char message[kDebugMessageSize];
  FormatDebugValues(message, 1, 0, 0, 0, (std::string(98, 'k') + c).c_str());
  EXPECT_EQ(std::string(98, 'k') + " ", std::string(message));
}

TEST_F(CodePageText, ContainmentWalksCharacters) {
  // 0x95 opens a two-byte character in all four code pages.
  struct Case {
    const char* text;
    const char* pattern;
    int answer;
  } const cases[] = {
      {"\x95\x41.dll", "a.dll", 0},  // the second byte is not the letter A
      {"\x95\x61.dll", "\x95\x41.dll", 0},
      {"\x95\x41.DLL", "\x95\x41.dll", 1},
      {"\x95\\explorer.exe", "\\explorer.exe", 0},
      {"tool\\explorer.exe", "\\EXPLORER.EXE", 1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(cases[i].answer, ContainsNoCase(cases[i].text, cases[i].pattern))
        << suite_test::RowTrace("text", cases[i].text, "pattern", cases[i].pattern);
}

}  // namespace
