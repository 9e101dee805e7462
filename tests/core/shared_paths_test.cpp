// Path codes and the bounded composition of paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "row_trace.h"
#include "suitelib/shared_paths.h"

namespace {

TEST(PathCodes, NameTheSuiteFoldersOnly) {
  const struct {
    unsigned code;
    const char* text;
  } cases[] = {
      {10, "\\"},
      {11, "\\Palvex\\"},
      {12, "\\Drivers\\"},
      {13, "\\Palvex\\VGABIOS\\"},
      {14, "\\Palvex\\Tember\\"},
      {15, "\\Palvex\\Tember\\Library\\"},
      {0, nullptr},
      {9, nullptr},
      {16, nullptr},
      {255, nullptr},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("code", cases[i].code));
    const char* text = PathCodeText(PathCode(cases[i].code));
    if (cases[i].text) {
      EXPECT_STREQ(cases[i].text, text);
    } else {
      EXPECT_EQ(nullptr, text);
    }
  }
}

TEST(JoinTexts, FillsExactlyOrRefuses) {
  const struct {
    size_t size;
    bool fits;
  } cases[] = {{0, false}, {1, false}, {9, false}, {10, true}, {11, true}};
  // "C:\win" + "\" + "ab" = 9 characters: needs 10 with the NUL.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("size", cases[i].size));
    char buffer[16];
    std::memset(buffer, 0xbd, sizeof buffer);
    EXPECT_EQ(cases[i].fits, JoinTexts(buffer, cases[i].size, "C:\\win", "\\", "ab"));
    if (cases[i].fits) {
      EXPECT_STREQ("C:\\win\\ab", buffer);
    } else if (cases[i].size > 0) {
      EXPECT_EQ('\0', buffer[0]);
    }
    for (size_t b = cases[i].size; b < sizeof buffer; ++b) ASSERT_EQ(char(0xbd), buffer[b]) << "byte " << b;
  }
  char buffer[8];
  EXPECT_TRUE(JoinTexts(buffer, sizeof buffer, "", "", "", ""));
  EXPECT_STREQ("", buffer);
  EXPECT_TRUE(JoinTexts(buffer, sizeof buffer, "a", "b", "c", "d"));
  EXPECT_STREQ("abcd", buffer);
  // A null part stands for an empty one; nothing is copied from it.
  EXPECT_TRUE(JoinTexts(buffer, sizeof buffer, nullptr, "ab", nullptr, nullptr));
  EXPECT_STREQ("ab", buffer);
  EXPECT_TRUE(JoinTexts(buffer, sizeof buffer, nullptr, nullptr));
  EXPECT_STREQ("", buffer);
}

}  // namespace
