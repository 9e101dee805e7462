// The window helpers' diagnostic message and tooltip delay, as tables of
// input and expected output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_code_page.h"
#include "row_trace.h"
#include "suitelib/window_helpers_rules.h"

namespace {

using suite_test::RowTrace;

struct DebugCase {
  int truth;
  std::int32_t a, b, c;
  const char* label;
  const char* message;
};

TEST(FormatDebugValues, Table) {
  const DebugCase cases[] = {
      {5, -1, 16, 0, "n", "n = TRUE : -1(FFFFFFFF) 16(10) 0(0)"},
      {0, 255, INT32_MIN, 2147483647, "x", "x = FALSE : 255(FF) -2147483648(80000000) 2147483647(7FFFFFFF)"},
      {-1, 0, 0, 0, "", " = TRUE : 0(0) 0(0) 0(0)"},
      {1, 1, 2, 3, "%s%d", "%s%d = TRUE : 1(1) 2(2) 3(3)"},  // the label is data, not a format
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char message[kDebugMessageSize];
    std::memset(message, 0xbd, sizeof message);
    FormatDebugValues(message, cases[i].truth, cases[i].a, cases[i].b, cases[i].c, cases[i].label);
    EXPECT_STREQ(cases[i].message, message) << RowTrace("truth", cases[i].truth, "a", cases[i].a, "b", cases[i].b,
                                                        "c", cases[i].c, "label", cases[i].label);
  }
}

TEST(FormatDebugValues, LongMessageIsCutAt99Characters) {
  const std::string label(120, 'L');
  char message[kDebugMessageSize];
  std::memset(message, 0xbd, sizeof message);
  FormatDebugValues(message, 1, -1, 16, 0, label.c_str());
  EXPECT_EQ(99u, std::strlen(message));
  EXPECT_EQ(std::string(99, 'L'), message);

  // A label that leaves the numbers partly cut.
  const std::string label80(80, 'k');
  FormatDebugValues(message, 1, -1, 16, 0, label80.c_str());
  EXPECT_EQ(label80 + " = TRUE : -1(FFFFFF", message);
}

// A double-byte label across the cut loses its last character whole: the
// message ends on a character, so a reader walking by character stops at
// its NUL.
TEST(FormatDebugValues, DoubleByteLabelIsCutOnACharacter) {
  struct Row {
    std::string label;
    std::string message;
  } const rows[] = {
      {std::string(100, '\x95'), std::string(98, '\x95')},                  // 49 characters of 0x95 0x95
      {"a" + std::string(100, '\x95'), "a" + std::string(98, '\x95')},      // 1 + 98 bytes: 99 exactly
      {std::string(97, 'k') + "\x83\\", std::string(97, 'k') + "\x83\\"},  // 99 bytes fit whole
      {std::string(98, 'k') + "\x83\\", std::string(98, 'k')},            // the character would end at byte 100
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    char message[kDebugMessageSize];
    std::memset(message, 0xbd, sizeof message);
    SCOPED_TRACE(RowTrace("label", rows[i].label));
    FormatDebugValues(message, 1, 0, 0, 0, rows[i].label.c_str(), FakeLeadByte);
    EXPECT_EQ(rows[i].message, std::string(message).substr(0, rows[i].message.size()));
    const std::string rest = std::string(message).substr(rows[i].message.size());
    EXPECT_EQ(std::string(" = TRUE : 0(0) 0(0) 0(0)").substr(0, rest.size()), rest);
  }
}

TEST(TooltipHideDelay, FifteenDoubleClicksInSixteenBits) {
  const struct {
    std::uint32_t doubleClick;
    std::uint16_t delay;
  } cases[] = {{500, 7500}, {5000, 9464}, {0, 0}, {4369, 65535}, {4370, 14}, {0xFFFFFFFFu, 0xFFF1}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].delay, TooltipHideDelay(cases[i].doubleClick)) << RowTrace("doubleClick", cases[i].doubleClick);
  }
}

}  // namespace
