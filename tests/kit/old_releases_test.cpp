// The test programs' own import entries (tests/support/old_releases.cpp)
// where a release lacks the function: their answers beside the release's
// own function's, on the same thread and the same descriptors, and the
// lock's from two threads at once. In the kit,
// the program also runs on NT 4.0 and 2000, where its entries take these
// paths themselves.
#include <gtest/gtest.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <string>

#include "old_releases.h"
#include "suite_test.h"

namespace {

TEST(OldReleaseEntries, TheCurrentThreadOpensWithoutOpenThread) {
  const DWORD access = SYNCHRONIZE | THREAD_QUERY_INFORMATION;
  SetLastError(0xdeadbeef);
  const suite::KernelHandle thread(suite_test::OpenThreadWithoutOpenThread(access, FALSE, GetCurrentThreadId()));
  ASSERT_TRUE(thread.valid()) << suite_test::StatusText(static_cast<LONG>(GetLastError()));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(thread.get(), 0)) << "the running thread itself";
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), GetThreadPriority(thread.get()));

  // Another thread's number: refused as a release without the call refuses it.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, suite_test::OpenThreadWithoutOpenThread(access, FALSE, GetCurrentThreadId() + 4));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
}

// The fields libstdc++'s file buffers read, as msvcrt.dll's own _fstat64
// gives them (where it has one) and as the file or pipe is.
void ExpectSameStatus(int descriptor, unsigned short mode, __int64 size, const char* what) {
  SCOPED_TRACE(what);
  struct _stat64 widened {};
  ASSERT_EQ(0, suite_test::Fstat64WithoutFstat64(descriptor, &widened));
  EXPECT_EQ(mode, widened.st_mode & _S_IFMT);
  EXPECT_EQ(size, widened.st_size);
  using Fstat64Function = int(__cdecl*)(int, struct _stat64*);
  const auto real = reinterpret_cast<Fstat64Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "_fstat64")));
  if (real == nullptr) return;  // a release before XP: nothing to compare with
  struct _stat64 own {};
  ASSERT_EQ(0, real(descriptor, &own));
  EXPECT_EQ(own.st_mode, widened.st_mode);
  EXPECT_EQ(own.st_size, widened.st_size);
  EXPECT_EQ(own.st_nlink, widened.st_nlink);
  EXPECT_EQ(own.st_mtime, widened.st_mtime);
}

TEST(OldReleaseEntries, FileStatusWithoutFstat64) {
  const std::string path = suite_test::ScratchFolder("old_release_entries") + "\\file.bin";
  ASSERT_TRUE(suite_test::WriteWholeFile(path, std::string(12345, 'x')));
  const int file = _open(path.c_str(), _O_RDONLY | _O_BINARY);
  ASSERT_GE(file, 0);
  ExpectSameStatus(file, _S_IFREG, 12345, "a file of 12345 bytes");
  _close(file);

  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  const suite::FileHandle writer(writeEnd);
  // The descriptor owns the read end from here: _close closes it.
  const int pipe = _open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY);
  ASSERT_GE(pipe, 0);
  ExpectSameStatus(pipe, _S_IFIFO, 0, "a pipe");
  _close(pipe);

  struct _stat64 status {};
  EXPECT_EQ(-1, suite_test::Fstat64WithoutFstat64(-1, &status)) << "no such descriptor";
}

// Two threads take turns through the lock without msvcrt.dll's _lock: each
// increments a shared count, with a pause inside, as often as given. None
// may ever find the other inside, and neither may wait for ever (a section
// never made, or an unlock that takes it again, would leave the other
// thread waiting).
struct LockTurns {
  volatile LONG inside = 0;
  volatile LONG overlaps = 0;
  LONG count = 0;
};
LockTurns g_turns;
constexpr int kTurnsPerThread = 2000;

DWORD WINAPI TakeTurns(void*) {
  for (int i = 0; i < kTurnsPerThread; ++i) {
    suite_test::LockWithoutLock(8);
    if (InterlockedIncrement(&g_turns.inside) != 1) InterlockedIncrement(&g_turns.overlaps);
    const LONG seen = g_turns.count;
    if (i % 16 == 0) Sleep(0);
    g_turns.count = seen + 1;
    InterlockedDecrement(&g_turns.inside);
    suite_test::UnlockWithoutUnlock(8);
  }
  return 0;
}

DWORD WINAPI TakeOneTurn(void*) {
  suite_test::LockWithoutLock(8);
  suite_test::UnlockWithoutUnlock(8);
  return 0;
}

// Runs the threads to their ends; false when one still runs after a minute
// (room for a slow emulator: a working lock needs well under a second).
bool RunToTheEnd(LPTHREAD_START_ROUTINE function, int count) {
  suite::KernelHandle threads[2];
  HANDLE all[2] = {};
  for (int i = 0; i < count; ++i) {
    DWORD id = 0;
    threads[i].reset(CreateThread(nullptr, 0, function, nullptr, 0, &id));
    if (!threads[i]) return false;
    all[i] = threads[i].get();
  }
  return WaitForMultipleObjects(static_cast<DWORD>(count), all, TRUE, 60000) == WAIT_OBJECT_0;
}

TEST(OldReleaseEntries, TheExitListLockWithoutLockHoldsOffTheOtherThread) {
  // The first use, on one thread, as the C runtime's start-up makes it.
  ASSERT_TRUE(RunToTheEnd(&TakeOneTurn, 1)) << "the first use still waits for the lock";
  ASSERT_TRUE(RunToTheEnd(&TakeTurns, 2)) << "a thread still waits for the lock";
  EXPECT_EQ(0, g_turns.overlaps) << "both threads inside at once";
  EXPECT_EQ(2 * kTurnsPerThread, g_turns.count);
}

}  // namespace
