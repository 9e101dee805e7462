// The owners and scopes on real objects: what put() closes, what a failed
// call leaves in the slot (forgotten, never closed), a started process's
// pair, each kind's failure value, the heap array's allocation, and that
// the lock and selection scopes undo themselves.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "suite_test.h"
#include "suitelib/owners.h"

namespace {

using suite_test::HandleIsOpen;

TEST(Owner, PutClosesWhatItHeldAndKeepsOnlyWhatSucceeded) {
  HANDLE first = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE second = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  suite::KernelHandle owner(first);
  HANDLE* slot = owner.put();
  EXPECT_FALSE(HandleIsOpen(first)) << "put() closes the old handle";
  EXPECT_FALSE(owner.valid());

  // A failed call that still wrote a value: the owner drops it unclosed, as
  // the value may be anything (here: a handle that belongs to someone else).
  *slot = second;
  EXPECT_EQ(ERROR_ACCESS_DENIED, suite::KeepIfSucceeded(owner, ERROR_ACCESS_DENIED));
  EXPECT_FALSE(owner.valid());
  EXPECT_TRUE(HandleIsOpen(second));

  // A successful call: the owner keeps the handle and closes it when dropped.
  {
    suite::KernelHandle kept;
    *kept.put() = second;
    EXPECT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(kept, ERROR_SUCCESS));
    EXPECT_EQ(second, kept.get());
  }
  EXPECT_FALSE(HandleIsOpen(second));
}

TEST(Owner, AStartedProcessKeepsItsProcessHandleOnly) {
  // Two events in the places of a started process's pair.
  PROCESS_INFORMATION started = {};
  started.hProcess = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  started.hThread = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, started.hProcess);
  ASSERT_NE(nullptr, started.hThread);
  {
    const suite::KernelHandle process = suite::ProcessOf(started);
    EXPECT_FALSE(HandleIsOpen(started.hThread)) << "the thread's handle closed at once";
    EXPECT_EQ(started.hProcess, process.get());
    EXPECT_TRUE(HandleIsOpen(started.hProcess));
  }
  EXPECT_FALSE(HandleIsOpen(started.hProcess)) << "the process's handle closed by its owner";
}

TEST(Owner, RegistryOpensFillTheSlotOrLeaveItEmpty) {
  const std::string path = "Software\\SuiteTests\\Owners";
  suite_test::DeleteRegistryTree(HKEY_CURRENT_USER, path);
  suite::RegKey key;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put())));
  EXPECT_FALSE(key.valid());
  ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(key, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                                                       KEY_ALL_ACCESS, nullptr, key.put(), nullptr)));
  EXPECT_TRUE(key.valid());
  key.reset();
  suite_test::DeleteRegistryTree(HKEY_CURRENT_USER, path);
  if (suite_test::RunsAlone()) suite_test::DeleteKeyIfEmpty(HKEY_CURRENT_USER, "Software\\SuiteTests");
}

// A failed call of each kind leaves its owner empty: each kind has the
// failure value of its own calls, null or INVALID_HANDLE_VALUE.
TEST(Owner, EachKindTakesTheFailureValueOfItsCalls) {
  const std::string missing = suite_test::ScratchFolder("owners_failures") + "\\missing";
  EXPECT_FALSE(suite::KernelHandle(OpenMutexA(SYNCHRONIZE, FALSE, "SuiteTests.Owners.NoSuchMutex")).valid())
      << "kernel object";
  EXPECT_FALSE(
      suite::FileHandle(CreateFileA(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)).valid())
      << "file";
  WIN32_FIND_DATAA found;
  EXPECT_FALSE(suite::FindHandle(FindFirstFileA((missing + "\\*").c_str(), &found)).valid()) << "search";
  EXPECT_FALSE(suite::LibraryModule(LoadLibraryA("suite_no_such_library.dll")).valid()) << "module";
  EXPECT_FALSE(suite::CreatedDc(CreateDCA("SuiteNoSuchDriver", nullptr, nullptr, nullptr)).valid()) << "device context";
}

TEST(ToolhelpSnapshot, FailureValueIsInvalidHandleValue) {
  // The snapshot's failure value is INVALID_HANDLE_VALUE, not null: an owner
  // of a failed call holds nothing to close.
  const suite::ToolhelpSnapshot failed(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(failed.valid());
  // Looked up, as the library does: NT 4.0 has no Toolhelp functions.
  const auto create = reinterpret_cast<decltype(&CreateToolhelp32Snapshot)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateToolhelp32Snapshot")));
  if (create == nullptr) GTEST_SKIP() << "KERNEL32 has no CreateToolhelp32Snapshot here (NT 4.0)";
  HANDLE taken = nullptr;
  {
    const suite::ToolhelpSnapshot snapshot(create(TH32CS_SNAPPROCESS, 0));
    ASSERT_TRUE(snapshot.valid());
    taken = snapshot.get();
    EXPECT_TRUE(HandleIsOpen(taken));
  }
  EXPECT_FALSE(HandleIsOpen(taken)) << "closed when dropped";
}

TEST(HeapArray, AllocatesCountElementsOrNothing) {
  const HANDLE heap = GetProcessHeap();
  const struct {
    size_t count;
    bool allocated;
  } rows[] = {
      {1, true},
      {16384, true},  // the subkey visit's window
      // count * 4 wraps to 0 or 4 bytes in 32 bits: no allocation at all.
      {static_cast<size_t>(-1) / 4 + 1, false},
      {static_cast<size_t>(-1) / 4 + 2, false},
      // Fits size_t, but no heap has room for it.
      {static_cast<size_t>(-1) / 4, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("count " + std::to_string(row.count));
    suite::HeapArray<uint32_t> array = suite::AllocateHeapArray<uint32_t>(row.count);
    ASSERT_EQ(row.allocated, array.valid());
    if (!row.allocated) continue;
    EXPECT_EQ(row.count * sizeof(uint32_t), HeapSize(heap, 0, array.get()));
  }
}

TEST(GlobalLockScope, UnlocksWhenItEnds) {
  suite::GlobalMemory memory(GlobalAlloc(GHND, 64));
  ASSERT_TRUE(memory.valid());
  {
    suite::GlobalLockScope locked(memory.get());
    ASSERT_TRUE(locked);
    EXPECT_EQ(1u, GlobalFlags(memory.get()) & GMEM_LOCKCOUNT);
  }
  EXPECT_EQ(0u, GlobalFlags(memory.get()) & GMEM_LOCKCOUNT);
  // No memory, no lock and nothing to unlock.
  suite::GlobalLockScope none(nullptr);
  EXPECT_FALSE(none);
}

TEST(SelectedObject, PutsThePreviousObjectBack) {
  const suite::WindowDc screen(nullptr);
  ASSERT_TRUE(screen);
  const suite::CreatedDc memory(CreateCompatibleDC(screen.get()));
  ASSERT_TRUE(memory.valid());
  const HGDIOBJ original = GetCurrentObject(memory.get(), OBJ_BITMAP);
  suite::GdiObject bitmap(CreateCompatibleBitmap(screen.get(), 4, 4));
  ASSERT_TRUE(bitmap.valid());
  {
    const suite::SelectedObject selected(memory.get(), bitmap.get());
    EXPECT_EQ(bitmap.get(), GetCurrentObject(memory.get(), OBJ_BITMAP));
  }
  EXPECT_EQ(original, GetCurrentObject(memory.get(), OBJ_BITMAP));
}

}  // namespace
