// The subkey visit that the migrations use: the visit's windows in loop
// order, its fallback to the plain loop when there is no memory for the
// window or a later listing keeps failing, and a listing that fails once or
// meets a key changed under it, which is listed again.
#include <gtest/gtest.h>

#include <string>

#include "caller.h"
#include "iat_hook.h"
#include "registry_refusal.h"
#include "registry_key.h"
#include "subkey_visit.h"
#include "suite_test.h"
#include "suitelib/owners.h"

namespace {

// The process heap as the visit sees it: fails for the one size the test
// names.
size_t g_failSize = 0;
void* g_realHeapAlloc = nullptr;
LPVOID WINAPI FailingHeapAllocOfSize(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (bytes == g_failSize) return nullptr;
  return reinterpret_cast<LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T)>(g_realHeapAlloc)(heap, flags, bytes);
}

// Changes made to the key while it is listed, through the listing's hook.
void RemoveOther(HKEY key) { EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key, "other")); }
void AddTask1(HKEY key) {
  suite::RegKey added;
  EXPECT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(added, RegCreateKeyExA(key, "task1", 0, nullptr, 0, KEY_ALL_ACCESS,
                                                                         nullptr, added.put(), nullptr)));
}

class SubkeyVisit : public ::testing::Test {
 protected:
  // A key of its own per test, so that the tests can run side by side. No
  // test removes a key that another one's path passes through: the system
  // makes a missing path one key at a time, so a shared parent that one
  // test removes while it is empty fails another test's creation midway
  // (ERROR_KEY_DELETED).
  std::string root_;
  void SetUp() override {
    root_ = std::string("Software\\SuiteTests\\SubkeyVisit.") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    TearDown();
    for (const char* name : {"task2", "task0", "other", "task-1"}) AddSubkey(SUITE_HERE, name);
  }
  // The subkeys of SetUp and task3, whatever an earlier row changed.
  void ResetWithTask3(suite_test::Caller caller) {
    const auto trace = caller.Trace();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (root_ + "\\task1").c_str());
    for (const char* name : {"task2", "task0", "other", "task-1", "task3"}) AddSubkey(SUITE_HERE, name);
  }
  void AddSubkey(suite_test::Caller caller, const char* name) {
    const auto trace = caller.Trace();
    suite::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS,
              suite::KeepIfSucceeded(key, RegCreateKeyExA(HKEY_LOCAL_MACHINE, (root_ + "\\" + name).c_str(), 0,
                                                          nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr)));
  }
  void TearDown() override {
    for (const char* name : {"task2", "task0", "other", "task-1", "task3", "task1"})
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, (root_ + "\\" + name).c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, root_.c_str());
    // The shared parent only where this program runs alone (a real Windows,
    // the kit).
    if (suite_test::RunsAlone()) suite_test::DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, "Software\\SuiteTests");
  }
  // The indices visited below the test's key (or its subkey below), the
  // first 64 of them: a visit that walks a huge count ends in "...".
  std::string Visit(suite_test::Caller caller, DWORD count, size_t window = CSubkeyVisit::kWindow,
                    const char* below = "") {
    const auto trace = caller.Trace();
    CRegistryKey key;
    EXPECT_EQ(1, key.Open((root_ + below).c_str()));
    CSubkeyVisit visit(window);
    visit.Collect(&key, "task", count);
    std::string order;
    DWORD index = 0;
    for (int shown = 0; visit.Next(&index); ++shown) {
      if (shown == 64) return order + "...";
      order += std::to_string(index) + " ";
    }
    return order;
  }
};

TEST_F(SubkeyVisit, VisitsExistingSubkeysInLoopOrder) {
  EXPECT_EQ("0 2 ", Visit(SUITE_HERE, 5));
  // task-1 is index 4,294,967,295, which no count reaches.
  EXPECT_EQ("0 2 ", Visit(SUITE_HERE, 0xFFFFFFFF));
  EXPECT_EQ("0 ", Visit(SUITE_HERE, 2));
  EXPECT_EQ("", Visit(SUITE_HERE, 0));
  // A key without any subkey, under the largest count: nothing to visit.
  EXPECT_EQ("", Visit(SUITE_HERE, 0xFFFFFFFF, CSubkeyVisit::kWindow, "\\task0"));
}

TEST_F(SubkeyVisit, WithoutMemoryForTheListEveryIndexIsVisited) {
  iat::Replacement hook("KERNEL32.dll", "HeapAlloc", reinterpret_cast<void*>(&FailingHeapAllocOfSize));
  ASSERT_TRUE(hook.installed());
  g_realHeapAlloc = hook.original();
  g_failSize = 4 * sizeof(uint32_t);  // the window for the four subkeys
  EXPECT_EQ("0 1 2 3 4 ", Visit(SUITE_HERE, 5));
  g_failSize = 0;
}

TEST_F(SubkeyVisit, SmallWindowsListTheKeyAgainInLoopOrder) {
  for (size_t window : {1, 2, 3}) {
    SCOPED_TRACE("window " + std::to_string(window));
    EXPECT_EQ("0 2 ", Visit(SUITE_HERE, 5, window));
    EXPECT_EQ("0 2 ", Visit(SUITE_HERE, 0xFFFFFFFF, window));
    EXPECT_EQ("0 ", Visit(SUITE_HERE, 2, window));
  }
}

TEST_F(SubkeyVisit, AListingThatKeepsFailingHandsOverToThePlainLoopAfterTheLastIndex) {
  // Window 1 over task0, task2 and task3 with a count of 5: one pass per
  // index, each listing the 5 subkeys and then the list's end (6 calls).
  // Every count or listing fails from the given call on; the listing's
  // call onceAt alone ends the listing early. The last row has one window
  // for all, so that only the count after the first listing can bring the
  // plain loop.
  AddSubkey(SUITE_HERE, "task3");
  const struct {
    const char* name;
    int infoFailFrom;
    int enumFailFrom;
    int onceAt;
    size_t window;
    const char* visited;
  } rows[] = {
      {"no failure", 0, 0, 0, 1, "0 2 3 "},
      {"first count", 1, 0, 0, 1, "0 1 2 3 4 "},
      {"first listing", 0, 1, 0, 1, "0 1 2 3 4 "},
      {"second count", 2, 0, 0, 1, "0 1 2 3 4 "},
      {"second listing, midway", 0, 8, 0, 1, "0 1 2 3 4 "},
      {"third count", 3, 0, 0, 1, "0 2 3 4 "},
      {"third listing, at its end", 0, 18, 0, 1, "0 2 3 4 "},
      {"the count after a listing that ended early", 2, 0, 1, CSubkeyVisit::kWindow, "0 1 2 3 4 "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The key's count and listing as the visit sees them.
    refusal::FailingListing failing(row.infoFailFrom, row.enumFailFrom, row.onceAt);
    ASSERT_TRUE(failing.installed());
    EXPECT_EQ(row.visited, Visit(SUITE_HERE, 5, row.window));
  }
}

// A listing that meets a changed key (a subkey removed under it ends the
// list early or skips a name; one added behind its position shows a name
// twice) is counted and listed again: the subkeys that exist then, without
// the plain loop. So is a listing that fails once. A name too long for even
// the longest name's room is no loop name and is passed over, however often
// it is met.
TEST_F(SubkeyVisit, AListingThatFailsOnceIsListedAgain) {
  // The names are listed in order: "other", "task-1", "task0", "task2",
  // "task3".
  const struct {
    const char* name;
    int failsAt;
    LONG status;
    int changeBefore;
    void (*change)(HKEY key);
    const char* tooLong;
    const char* visited;
  } rows[] = {
      {"first listing ends at its second name", 2, ERROR_NO_MORE_ITEMS, 0, nullptr, nullptr, "0 2 3 "},
      {"first listing ends at once", 1, ERROR_NO_MORE_ITEMS, 0, nullptr, nullptr, "0 2 3 "},
      {"third listing ends at its last name", 17, ERROR_NO_MORE_ITEMS, 0, nullptr, nullptr, "0 2 3 "},
      {"first listing fails with access denied", 3, ERROR_ACCESS_DENIED, 0, nullptr, nullptr, "0 2 3 "},
      {"the name \"other\" does not fit once", 1, ERROR_MORE_DATA, 0, nullptr, nullptr, "0 2 3 "},
      {"the name \"other\" never fits", 0, ERROR_SUCCESS, 0, nullptr, "other", "0 2 3 "},
      // Four names and the end: task0 moved to where "other" was listed.
      {"\"other\" removed at the third name", 0, ERROR_SUCCESS, 3, RemoveOther, nullptr, "0 2 3 "},
      // Six names: task1 lands before the listing's position, task2 after it
      // (listed again).
      {"task1 added at the fifth name", 0, ERROR_SUCCESS, 5, AddTask1, nullptr, "0 1 2 3 "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (size_t window : {size_t{1}, CSubkeyVisit::kWindow}) {
      SCOPED_TRACE("window " + std::to_string(window));
      ResetWithTask3(SUITE_HERE);
      refusal::FailingListing failing(0, 0, row.failsAt, row.status);
      ASSERT_TRUE(failing.installed());
      failing.ChangeKeyBefore(row.changeBefore, row.change);
      failing.NameTooLong(row.tooLong);
      EXPECT_EQ(row.visited, Visit(SUITE_HERE, 5, window));
    }
  }
}

}  // namespace
