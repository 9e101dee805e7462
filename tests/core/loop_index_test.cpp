// The loop index of a subkey name, and the order in which the window hands
// out the indices of numbered subkeys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loop_index.h"
#include "row_trace.h"

namespace {

using suite_test::RowTrace;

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
      // The characters just past '9' in ASCII, and letters, after a digit.
      {"task1:", false, 0},
      {"task1a", false, 0},
      {"task-1:", false, 0},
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
