// The framework stand-in's text type and the subkey visit that the
// migrations use: formatting, a text without memory, the visit's windows,
// and its fallback to the plain loop when there is no memory for the window
// or a later listing fails.
#include <gtest/gtest.h>

#include <string>

#include "iat_hook.h"
#include "registry_refusal.h"
#include "registry_key.h"
#include "row_trace.h"
#include "subkey_visit.h"
#include "suitelib/owners.h"

namespace {

TEST(FrameworkText, FormatsTextsOfAnyLength) {
  struct Row {
    size_t length;
  };
  const Row rows[] = {{0}, {1}, {254}, {255}, {256}, {1000}, {70000}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("length", rows[i].length));
    const std::string part(rows[i].length, 'p');
    CString text("old");
    EXPECT_TRUE(text.Format("%s\\task%d", part.c_str(), -5));
    EXPECT_EQ(part + "\\task-5", std::string(text));
    EXPECT_EQ(static_cast<int>(part.size() + 7), text.GetLength());
  }
  CString empty("x");
  EXPECT_TRUE(empty.Format("%s", ""));
  EXPECT_EQ(0, empty.GetLength());
  EXPECT_STREQ("", empty);
  CString copy(empty);
  copy = "abc";
  CString other = copy;
  copy = static_cast<const char*>(copy);  // assigning its own text keeps it
  EXPECT_STREQ("abc", copy);
  EXPECT_STREQ("abc", other);
  // A text formatted from itself.
  EXPECT_TRUE(copy.Format("%s\\%s", static_cast<const char*>(copy), static_cast<const char*>(copy)));
  EXPECT_STREQ("abc\\abc", copy);
}

TEST(FrameworkText, Conversions) {
  struct Row {
    const char* format;
    unsigned value;
    bool formatted;
    const char* text;
  };
  const Row rows[] = {
      /* 0 */ {"%d", 0, true, "0"},
      /* 1 */ {"%d", 0x80000000u, true, "-2147483648"},
      /* 2 */ {"%d", 0x7FFFFFFFu, true, "2147483647"},
      /* 3 */ {"%u", 0xFFFFFFFFu, true, "4294967295"},
      /* 4 */ {"Channel%d%%", 7, true, "Channel7%"},
      // Conversions the framework does not know fail, and leave no old text.
      /* 5 */ {"%x", 255, false, ""},
      /* 6 */ {"%5d", 1, false, ""},
      /* 7 */ {"task%", 1, false, ""},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("format", rows[i].format, "value", rows[i].value));
    CString text("old");
    EXPECT_EQ(rows[i].formatted, text.Format(rows[i].format, rows[i].value));
    EXPECT_STREQ(rows[i].text, text);
  }
}

// The process heap as the framework sees it: fails every request while set.
bool g_heapFails = false;
void* g_realHeapAlloc = nullptr;
LPVOID WINAPI FailingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (g_heapFails) return nullptr;
  return reinterpret_cast<LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T)>(g_realHeapAlloc)(heap, flags, bytes);
}

// Paths and value names are reused from one loop pass to the next: without
// memory, a text must never go on holding what it held before.
TEST(FrameworkText, WithoutMemoryTheOldTextIsGone) {
  iat::Replacement hook("KERNEL32.dll", "HeapAlloc", reinterpret_cast<void*>(&FailingHeapAlloc));
  ASSERT_TRUE(hook.installed());
  g_realHeapAlloc = hook.original();
  CString path("Software\\task0");
  CString name("0");
  CString copied("old");
  const CString source("new");
  g_heapFails = true;
  const bool pathFormatted = path.Format("%s\\task%d", "Software", 1);
  const bool nameFormatted = name.Format("%d", 1);
  const bool emptyFormatted = CString("x").Format("%s", "");  // needs no memory
  copied = source;
  g_heapFails = false;
  EXPECT_FALSE(pathFormatted);
  EXPECT_STREQ("", path);
  EXPECT_FALSE(nameFormatted);
  EXPECT_STREQ("", name);
  EXPECT_TRUE(emptyFormatted);
  EXPECT_STREQ("", copied);
  // Once memory is back, formatting works again.
  EXPECT_TRUE(path.Format("%s\\task%d", "Software", 1));
  EXPECT_STREQ("Software\\task1", path);
}

// The process heap as the visit sees it: fails for the one size the test
// names.
size_t g_failSize = 0;
void* g_realHeapAllocForVisit = nullptr;
LPVOID WINAPI FailingHeapAllocOfSize(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (bytes == g_failSize) return nullptr;
  return reinterpret_cast<LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T)>(g_realHeapAllocForVisit)(heap, flags, bytes);
}

class SubkeyVisit : public ::testing::Test {
 protected:
  // A key of its own per test, so that the tests can run side by side.
  std::string root_;
  void SetUp() override {
    root_ = std::string("Software\\SuiteTests\\SubkeyVisit\\") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    TearDown();
    for (const char* name : {"task2", "task0", "other", "task-1"}) AddSubkey(name);
  }
  void AddSubkey(const char* name) {
    suite::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS,
              suite::KeepIfSucceeded(key, RegCreateKeyExA(HKEY_LOCAL_MACHINE, (root_ + "\\" + name).c_str(), 0,
                                                          nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr)));
  }
  void TearDown() override {
    for (const char* name : {"task2", "task0", "other", "task-1", "task3"})
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, (root_ + "\\" + name).c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, root_.c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\SuiteTests\\SubkeyVisit");  // once the last test's key is gone
  }
  std::string Visit(DWORD count, size_t window = CSubkeyVisit::kWindow) {
    CRegistryKey key;
    EXPECT_EQ(1, key.Open(root_.c_str()));
    CSubkeyVisit visit(window);
    visit.Collect(&key, "task", count);
    std::string order;
    DWORD index = 0;
    while (visit.Next(&index)) order += std::to_string(index) + " ";
    return order;
  }
};

TEST_F(SubkeyVisit, VisitsExistingSubkeysInLoopOrder) {
  EXPECT_EQ("0 2 ", Visit(5));
  // task-1 is index 4,294,967,295, which no count reaches.
  EXPECT_EQ("0 2 ", Visit(0xFFFFFFFF));
  EXPECT_EQ("0 ", Visit(2));
  EXPECT_EQ("", Visit(0));
}

TEST_F(SubkeyVisit, WithoutMemoryForTheListEveryIndexIsVisited) {
  iat::Replacement hook("KERNEL32.dll", "HeapAlloc", reinterpret_cast<void*>(&FailingHeapAllocOfSize));
  ASSERT_TRUE(hook.installed());
  g_realHeapAllocForVisit = hook.original();
  g_failSize = 4 * sizeof(uint32_t);  // the window for the four subkeys
  EXPECT_EQ("0 1 2 3 4 ", Visit(5));
  g_failSize = 0;
}

TEST_F(SubkeyVisit, SmallWindowsListTheKeyAgainInLoopOrder) {
  for (size_t window : {1, 2, 3}) {
    SCOPED_TRACE("window " + std::to_string(window));
    EXPECT_EQ("0 2 ", Visit(5, window));
    EXPECT_EQ("0 2 ", Visit(0xFFFFFFFF, window));
    EXPECT_EQ("0 ", Visit(2, window));
  }
}

TEST_F(SubkeyVisit, AListingThatKeepsFailingHandsOverToThePlainLoopAfterTheLastIndex) {
  // Window 1 over task0, task2 and task3 with a count of 5: one pass per
  // index, each listing the 5 subkeys and then the list's end (6 calls).
  // Every count or listing fails from the given call on.
  AddSubkey("task3");
  const struct {
    const char* name;
    int infoFailFrom;
    int enumFailFrom;
    const char* visited;
  } rows[] = {
      {"no failure", 0, 0, "0 2 3 "},
      {"first count", 1, 0, "0 1 2 3 4 "},
      {"first listing", 0, 1, "0 1 2 3 4 "},
      {"second count", 2, 0, "0 1 2 3 4 "},
      {"second listing, midway", 0, 8, "0 1 2 3 4 "},
      {"third count", 3, 0, "0 2 3 4 "},
      {"third listing, at its end", 0, 18, "0 2 3 4 "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The key's count and listing as the visit sees them.
    refusal::FailingListing failing(row.infoFailFrom, row.enumFailFrom);
    ASSERT_TRUE(failing.installed());
    EXPECT_EQ(row.visited, Visit(5, 1));
  }
}

// A listing that meets a changed key (a subkey removed under it ends the
// list early) is counted and listed again: the same indices, without the
// plain loop. So is a name too long for even the longest name's room, which
// is no loop name and is passed over.
TEST_F(SubkeyVisit, AListingThatFailsOnceIsListedAgain) {
  AddSubkey("task3");
  const struct {
    const char* name;
    int failsAt;
    LONG status;
  } rows[] = {
      {"first listing ends at its second name", 2, ERROR_NO_MORE_ITEMS},
      {"first listing ends at once", 1, ERROR_NO_MORE_ITEMS},
      {"third listing ends at its last name", 17, ERROR_NO_MORE_ITEMS},
      {"first listing fails with access denied", 3, ERROR_ACCESS_DENIED},
      // The names are listed in order: "other" comes first.
      {"the name \"other\" does not fit", 1, ERROR_MORE_DATA},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (size_t window : {size_t{1}, CSubkeyVisit::kWindow}) {
      SCOPED_TRACE("window " + std::to_string(window));
      refusal::FailingListing failing(0, 0, row.failsAt, row.status);
      ASSERT_TRUE(failing.installed());
      EXPECT_EQ("0 2 3 ", Visit(5, window));
    }
  }
}

}  // namespace
