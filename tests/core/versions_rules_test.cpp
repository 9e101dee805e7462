// The version text of fixed version numbers and the bounded text copy.
#include <gtest/gtest.h>

#include <cstring>

#include "row_trace.h"
#include "suitelib/versions_rules.h"

namespace {

using suite_test::Hex;
using suite_test::RowTrace;

// Checks two helpers that write text into a caller's buffer of a given size: one turns two 32-bit
// numbers into a dotted version, the other copies a text up to a given length. Both tell by their
// result whether the text fits with its NUL, and on a refusal the buffer must stay as it was. The
// tests see that by filling the buffer with 0xbd bytes before the call. They share no state and
// can run in any order.
TEST(FixedVersionText, PadsTheLastThreeNumbers) {
  const struct {
    std::uint32_t ms, ls;
    const char* text;
  } cases[] = {
      {0x0005000Du, 0x000107D3u, "5.13.01.2003"},
      {0x00020000u, 0x00000007u, "2.00.00.0007"},
      {0u, 0u, "0.00.00.0000"},
      {0xFFFFFFFFu, 0xFFFFFFFFu, "65535.65535.65535.65535"},
      {0x0001000Au, 0x00640010u, "1.10.100.0016"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(RowTrace("ms", Hex(cases[i].ms), "ls", Hex(cases[i].ls)));
    char buffer[32];
    // Each number carries two 16-bit fields, high half first: 0x0005000D gives 5 and 13,
    // 0x000107D3 gives 1 and 2003, so the text is 5.13.01.2003.
    ASSERT_TRUE(FormatFixedVersion(buffer, sizeof buffer, cases[i].ms, cases[i].ls));
    EXPECT_STREQ(cases[i].text, buffer);
  }
}

TEST(FixedVersionText, RefusesABufferTooSmall) {
  char buffer[16];
  std::memset(buffer, 0xbd, sizeof buffer);
  EXPECT_FALSE(FormatFixedVersion(buffer, 12, 0x0005000Du, 0x000107D3u));  // 12 characters + NUL
  for (char byte : buffer) ASSERT_EQ(char(0xbd), byte);
  EXPECT_TRUE(FormatFixedVersion(buffer, 13, 0x0005000Du, 0x000107D3u));
  EXPECT_STREQ("5.13.01.2003", buffer);
  EXPECT_FALSE(FormatFixedVersion(buffer, 0, 1, 1));
}

TEST(CopyTextBounded, StopsAtTheNulOrTheLength) {
  const struct {
    const char* text;
    size_t length, size;
    bool ok;
    const char* copied;
  } cases[] = {
      {"abc\0def", 7, 8, true, "abc"},  // up to the first NUL
      {"abcdef", 3, 8, true, "abc"},    // no further than the length
      {"abc", 4, 4, true, "abc"},       // text and NUL exactly fit
      {"abcd", 5, 4, false, nullptr},   // one character too many
      {"100%s", 6, 8, true, "100%s"},   // copied unchanged
      {"", 1, 1, true, ""},
      {"a", 2, 0, false, nullptr},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(RowTrace("text", suite_test::Bytes(cases[i].text, cases[i].length), "size", cases[i].size));
    char buffer[8];
    std::memset(buffer, 0xbd, sizeof buffer);
    // The size has to hold the NUL as well: "abcd" needs five bytes, so a size of 4 is refused.
    EXPECT_EQ(cases[i].ok, CopyTextBounded(buffer, cases[i].size, cases[i].text, cases[i].length));
    if (cases[i].ok) {
      EXPECT_STREQ(cases[i].copied, buffer);
    } else {
      for (char byte : buffer) ASSERT_EQ(char(0xbd), byte);
    }
  }
}

}  // namespace
