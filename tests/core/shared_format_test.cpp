// Bounded formatting: the same texts and cuts natively and on the Windows C
// runtime, whose own formatter leaves a full buffer without its NUL.
#include <gtest/gtest.h>

#include <cstring>

#include "suitelib/shared_format.h"

namespace {

TEST(FormatBounded, CutsWithItsNulInsideTheBuffer) {
  // "12345" formatted into buffers around its length; bytes past size keep
  // their sentinel.
  const struct {
    std::size_t size;
    const char* text;
    int result;
  } cases[] = {
      {16, "12345", 5},
      {6, "12345", 5},   // the text and its NUL fill the buffer
      {5, "1234", -1},   // the text alone fills it
      {3, "12", -1},
      {1, "", -1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << "size " << row.size);
    char buffer[20];
    std::memset(buffer, 0xbd, sizeof buffer);
    EXPECT_EQ(row.result, FormatBounded(buffer, row.size, "%d%s", 123, "45"));
    EXPECT_STREQ(row.text, buffer);
    for (std::size_t i = row.size; i < sizeof buffer; ++i) ASSERT_EQ(char(0xbd), buffer[i]) << "byte " << i;
  }
}

}  // namespace
