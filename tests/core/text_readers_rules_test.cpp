// The text and number readers, as tables of input and expected output.
#include <gtest/gtest.h>

#include "fake_code_page.h"
#include "row_trace.h"
#include "suitelib/text_readers.h"

namespace {

using suite_test::RowTrace;

struct ContainsCase {
  const char* text;
  const char* pattern;
  int answer;
};

// Single-byte texts, read with the single-byte rule whatever the machine's
// code page (in 932 0xE9 would begin a character).
TEST(ContainsNoCase, Table) {
  const ContainsCase cases[] = {
      {"Setup\\readme.txt", "README", 1},
      {"README", "readme", 1},
      {"readme", "readme", 1},
      {"aab", "ab", 1},           // a broken partial match does not hide the next start
      {"aaab", "aab", 1},
      {"abababc", "ababc", 1},
      {"NEWTOOL.EXE", "tool.exe", 1},
      {"tool.exe", "NEWTOOL.EXE", 0},  // the pattern longer than the text
      {"readm", "readme", 0},     // the text ends inside the match
      {"", "a", 0},
      {"abc", "", 0},
      {"", "", 0},
      {"x\xC9y", "\xE9", 0},      // an accented capital is not folded
      {"x\xE9y", "\xE9", 1},
      {"a[b", "A{B", 0},          // only letters are folded: [ and { differ by 32 too
      {"a@b", "a`b", 0},
      {"Z", "z", 1},
      {"abc", "C", 1},
      {"abc", "d", 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].answer, ContainsNoCase(cases[i].text, cases[i].pattern, NoLeadBytes))
        << RowTrace("text", cases[i].text, "pattern", cases[i].pattern);
  }
  EXPECT_EQ(0, ContainsNoCase(nullptr, "a"));
  EXPECT_EQ(0, ContainsNoCase("a", nullptr));
}

// In a double-byte code page a match starts only on a character, and the
// second byte of a two-byte character (0x5C, or a letter as in 0x83 0x41)
// is neither a character of its own nor folded.
TEST(ContainsNoCase, DoubleByteTexts) {
  const ContainsCase cases[] = {
      {"\x95\\explorer.exe", "\\explorer.exe", 0},   // the backslash is the second byte of 0x95 0x5C
      {"\x95\\\\explorer.exe", "\\explorer.exe", 1},
      {"\x83\x41.dll", "a.dll", 0},                   // ...and here the letter A
      {"\x83\x41.dll", "A.dll", 0},
      {"\x83\x61.dll", "\x83\x41.dll", 0},             // two characters that differ only by 32 in their second byte
      {"\x83\x41.DLL", "\x83\x41.dll", 1},             // the single-byte letters still fold
      {"x\x83\x41", "\x83\x41", 1},
      {"\x83\x83\x41", "\x83\x41", 0},                // 0x83 0x83 is one character: no match starts at its second byte
      {"\x83\x83\x83\x41", "\x83\x41", 1},
      {"\x83", "\x83", 1},                            // a lead byte at the end is a byte of its own
      {"\x83\x41", "\x83", 0},                        // a lone lead byte never equals a two-byte character
      {"\x83\x41" "aab", "ab", 1},                     // every character position is still tried
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].answer, ContainsNoCase(cases[i].text, cases[i].pattern, FakeLeadByte))
        << RowTrace("text", cases[i].text, "pattern", cases[i].pattern);
  }
}

struct DecimalCase {
  const char* text;
  std::int32_t value;
};

TEST(ParseDecimal, Table) {
  const DecimalCase cases[] = {
      {"-42", -42},
      {"42-7", 42},
      {"--5", 0},
      {" 5", 0},
      {"+5", 0},
      {"", 0},
      {"0", 0},
      {"-0", 0},
      {"123abc", 123},
      {"-", 0},
      {"2147483647", 2147483647},
      {"2147483648", INT32_MIN},      // wraps in 32 bits
      {"-2147483648", INT32_MIN},
      {"4294967295", -1},
      {"4294967296", 0},
      {"99999999999", 1215752191},    // 99999999999 mod 2^32
      {"-4294967297", -1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].value, ParseDecimal(cases[i].text)) << RowTrace("text", cases[i].text);
  }
  EXPECT_EQ(0, ParseDecimal(nullptr));
}

struct ScanStep {
  std::int32_t value;
  size_t stop;  // position where reading stopped
};

struct ScanCase {
  const char* text;
  int steps;
  ScanStep step[3];
};

TEST(ScanDecimal, WalksTextsAndLists) {
  const ScanCase cases[] = {
      {"12,-5 34", 3, {{12, 2}, {-5, 5}, {34, 8}}},
      {"x=-12; y=7", 2, {{-12, 5}, {7, 10}}},
      {"abc", 1, {{0, 3}}},
      {"-x5", 2, {{0, 1}, {5, 3}}},
      {"", 1, {{0, 0}}},
      {"5-3", 2, {{5, 1}, {-3, 3}}},
      {"  007 ", 1, {{7, 5}}},
      {"4294967295;2147483648", 2, {{-1, 10}, {INT32_MIN, 21}}},  // wraps in 32 bits
      {"--8", 1, {{0, 1}}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(RowTrace("text", cases[i].text));
    const char* text = cases[i].text;
    const char* at = text;
    for (int s = 0; s < cases[i].steps; ++s) {
      std::int32_t value = 0x5A5A5A5A;
      at = ScanDecimal(at, &value);
      EXPECT_EQ(cases[i].step[s].value, value) << "step " << s;
      EXPECT_EQ(cases[i].step[s].stop, static_cast<size_t>(at - text)) << "step " << s;
    }
  }
}

TEST(ScanDecimal, EmptyTextGivesZeroAndItsOwnStart) {
  const char text[] = "";
  std::int32_t value = 77;
  EXPECT_EQ(text, ScanDecimal(text, &value));
  EXPECT_EQ(0, value);
}

struct HexCase {
  const char* text;
  std::uint32_t value;
};

TEST(ParseHex, Table) {
  const HexCase cases[] = {
      {"1f", 31u},          {"1F", 31u},          {"1Fz", 31u},        {"0x1F", 0u},
      {"FFFFFFFF", 0xFFFFFFFFu},                  {"123456789", 0x23456789u},  // the ninth digit pushes out the first
      {"abcdefABCDEF", 0xEFABCDEFu},              {"", 0u},            {"g1", 0u},
      {"-1", 0u},           {"0009", 9u},         {" 1", 0u},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].value, ParseHex(cases[i].text)) << RowTrace("text", cases[i].text);
  }
}

}  // namespace
