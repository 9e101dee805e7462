// The test programs' own import entries (tests/support/old_releases.cpp,
// wide_entries.cpp) where a release lacks the function or only stubs it:
// their answers beside the release's own function's, on the same thread,
// descriptors, keys and files, and the exit list's lock from two threads at
// once. In the kit, the program also runs on NT 4.0 and 2000 and on 95 to
// ME, where its entries take these paths themselves.
#include <gtest/gtest.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "old_releases.h"
#include "suite_test.h"
#include "wide_entries.h"
#include "wide_stubs.h"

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

// The lead bytes of each double-byte code page and of a single-byte one,
// beside KERNEL32's own answer on NT.
TEST(OldReleaseEntries, LeadBytesWithoutIsDBCSLeadByteEx) {
  using Function = BOOL(WINAPI*)(UINT, BYTE);
  const auto real = reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsDBCSLeadByteEx")));
  struct Row {
    UINT codePage;
    BYTE byte;
    BOOL lead;
  };
  const Row rows[] = {{932, 0x81, TRUE},  {932, 0x9F, TRUE},  {932, 0xA0, FALSE}, {932, 0xE0, TRUE},
                      {932, 0x41, FALSE}, {936, 0x81, TRUE},  {936, 0x80, FALSE}, {949, 0xB0, TRUE},
                      {950, 0xA4, TRUE},  {950, 0x7E, FALSE}, {1252, 0x81, FALSE}, {1252, 0xE0, FALSE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.codePage) + " " + std::to_string(row.byte));
    EXPECT_EQ(row.lead, suite_test::IsDBCSLeadByteExWithoutIt(row.codePage, row.byte));
    if (real != nullptr && (GetVersion() & 0x80000000u) == 0) {
      EXPECT_EQ(row.lead, real(row.codePage, row.byte));
    }
  }
}

TEST(OldReleaseEntries, HandleInformationWithoutGetHandleInformation) {
  suite::KernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event.valid());
  const HANDLE raw = event.get();
  DWORD flags = 0xbd;
  EXPECT_TRUE(suite_test::GetHandleInformationWithoutIt(raw, &flags));
  EXPECT_EQ(0u, flags);
  event.reset();
  flags = 0xbd;
  EXPECT_FALSE(suite_test::GetHandleInformationWithoutIt(raw, &flags)) << "a closed handle";
  EXPECT_EQ(0xbdu, flags);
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

// The wide entries' ANSI paths, as 95 to ME take them, beside the ANSI
// calls themselves. A character no ANSI code page holds names nothing.
const wchar_t kNoAnsiForm[] = L"entry\xFFFF.dll";

TEST(WideEntriesWithoutWide, ModulesAndSemaphores) {
  EXPECT_EQ(GetModuleHandleA("kernel32.dll"), suite_test::GetModuleHandleWithoutWide(L"kernel32.dll"));
  EXPECT_EQ(GetModuleHandleA(nullptr), suite_test::GetModuleHandleWithoutWide(nullptr)) << "the program itself";
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, suite_test::GetModuleHandleWithoutWide(kNoAnsiForm));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());

  const suite::LibraryModule version(suite_test::LoadLibraryWithoutWide(L"version.dll"));
  ASSERT_TRUE(version.valid());
  EXPECT_EQ(GetModuleHandleA("version.dll"), version.get());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, suite_test::LoadLibraryWithoutWide(kNoAnsiForm));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());

  const std::string name = "OldReleaseEntries." + std::to_string(GetCurrentProcessId());
  const std::wstring wideName(name.begin(), name.end());
  const suite::KernelHandle semaphore(suite_test::CreateSemaphoreWithoutWide(nullptr, 1, 3, wideName.c_str()));
  ASSERT_TRUE(semaphore.valid());
  const suite::KernelHandle opened(OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, name.c_str()));
  EXPECT_TRUE(opened.valid()) << "the same name through the ANSI call";
  const suite::KernelHandle unnamed(suite_test::CreateSemaphoreWithoutWide(nullptr, 0, 1, nullptr));
  EXPECT_TRUE(unnamed.valid()) << "the C++ runtime's semaphores have no name";
}

TEST(WideEntriesWithoutWide, Files) {
  const std::string path = suite_test::ScratchFolder("wide_entries") + "\\file.txt";
  const std::wstring widePath(path.begin(), path.end());
  {
    const suite::FileHandle file(suite_test::CreateFileWithoutWide(widePath.c_str(), GENERIC_WRITE, 0, nullptr,
                                                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, file.get()) << suite_test::StatusText(static_cast<LONG>(GetLastError()));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), "abc", 3, &written, nullptr));
  }
  EXPECT_EQ("abc", suite_test::ReadWholeFile(path));
  EXPECT_TRUE(suite_test::DeleteFileWithoutWide(widePath.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));

  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, suite_test::CreateFileWithoutWide(kNoAnsiForm, GENERIC_WRITE, 0, nullptr,
                                                                    CREATE_ALWAYS, 0, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
  EXPECT_FALSE(suite_test::DeleteFileWithoutWide(kNoAnsiForm));
}

class WideRegistryEntries : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "Software\\SuiteTests\\OldReleaseEntries";
  void SetUp() override { suite_test::DeleteRegistryTree(HKEY_CURRENT_USER, kKey); }
  void TearDown() override {
    suite_test::DeleteRegistryTree(HKEY_CURRENT_USER, kKey);
    suite_test::DeleteKeyIfEmpty(HKEY_CURRENT_USER, "Software\\SuiteTests");
  }
};

TEST_F(WideRegistryEntries, KeysAreMadeListedAndDeletedByTheirAnsiNames) {
  suite::RegKey key;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(key, suite_test::RegCreateKeyExWithoutWide(
                                                           HKEY_CURRENT_USER, L"Software\\SuiteTests\\OldReleaseEntries\\Child",
                                                           0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                                                           &disposition)));
  EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
  key.reset();

  suite::RegKey parent;
  ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(parent, suite_test::RegOpenKeyExWithoutWide(
                                                              HKEY_CURRENT_USER, L"Software\\SuiteTests\\OldReleaseEntries", 0,
                                                              KEY_READ, parent.put())));
  struct Row {
    DWORD room;
    LONG status;
    DWORD length;
  };
  // The room counts characters with the NUL; the length comes back without.
  const Row rows[] = {{64, ERROR_SUCCESS, 5}, {6, ERROR_SUCCESS, 5}, {5, ERROR_MORE_DATA, 5}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    wchar_t name[64];
    DWORD length = rows[i].room;
    EXPECT_EQ(rows[i].status, suite_test::RegEnumKeyExWithoutWide(parent.get(), 0, name, &length, nullptr, nullptr,
                                                                   nullptr, nullptr));
    if (rows[i].status == ERROR_SUCCESS) {
      EXPECT_EQ(rows[i].length, length);
      EXPECT_EQ(std::wstring(L"Child"), std::wstring(name));
    }
  }
  wchar_t name[64];
  DWORD length = 64;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS,
            suite_test::RegEnumKeyExWithoutWide(parent.get(), 1, name, &length, nullptr, nullptr, nullptr, nullptr));

  EXPECT_EQ(ERROR_INVALID_NAME, suite_test::RegOpenKeyExWithoutWide(HKEY_CURRENT_USER, kNoAnsiForm, 0, KEY_READ,
                                                                    key.put()));
  EXPECT_EQ(ERROR_SUCCESS,
            suite_test::RegDeleteKeyWithoutWide(HKEY_CURRENT_USER, L"Software\\SuiteTests\\OldReleaseEntries\\Child"));
  suite::RegKey gone;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\SuiteTests\\OldReleaseEntries\\Child", 0, KEY_READ, gone.put()));
}

TEST_F(WideRegistryEntries, TextValuesAreWidenedAndOthersPassAsStored) {
  suite::RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(key, RegCreateKeyA(HKEY_CURRENT_USER, kKey, key.put())));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.get(), "text", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 4));
  const DWORD number = 0x01020304;
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExA(key.get(), "number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number));

  struct Row {
    const wchar_t* name;
    DWORD room;  // bytes; 0: no buffer, the size asked for
    LONG status;
    DWORD type;
    DWORD size;
  };
  const Row rows[] = {
      {L"text", 0, ERROR_SUCCESS, REG_SZ, 8},        // "abc" and its NUL, two bytes each
      {L"text", 4, ERROR_MORE_DATA, REG_SZ, 8},      // too small: the size needed
      {L"text", 64, ERROR_SUCCESS, REG_SZ, 8},
      {L"number", 64, ERROR_SUCCESS, REG_DWORD, 4},  // not a text: as stored
      {L"missing", 64, ERROR_FILE_NOT_FOUND, 0xbd, 64},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    BYTE data[64];
    memset(data, 0xbd, sizeof data);
    DWORD type = 0xbd;
    DWORD size = rows[i].room;
    EXPECT_EQ(rows[i].status, suite_test::RegQueryValueExWithoutWide(key.get(), rows[i].name, nullptr, &type,
                                                                      rows[i].room ? data : nullptr, &size));
    EXPECT_EQ(rows[i].type, type);
    EXPECT_EQ(rows[i].size, size);
    if (rows[i].status != ERROR_SUCCESS || rows[i].room == 0) continue;
    if (rows[i].type == REG_SZ) {
      EXPECT_EQ(std::wstring(L"abc"), std::wstring(reinterpret_cast<const wchar_t*>(data)));
    } else {
      EXPECT_EQ(0, memcmp(data, &number, sizeof number));
    }
    EXPECT_EQ(0xbd, data[size]) << "nothing written past the data";
  }
}

}  // namespace

// At 95 to ME the wide functions those releases only stub fail here as
// there, under Wine too: through what the program looks up, while its own
// entries take the ANSI forms. Elsewhere the program runs itself at 98.
TEST(WideStubs, FailAsTheyDoOnThe95Family) {
  if (!suite_test::WideStubsInForce()) {
    SUITE_SKIP_UNLESS_WINE("the release faking of a copy of this program");
    const std::string copy = suite_test::ScratchFolder("wide_stubs") + "\\wide_stubs_at_98.exe";
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
    ASSERT_TRUE(suite_test::CopyFileTo(self, copy));
    ASSERT_TRUE(suite_test::EmulateRelease("wide_stubs_at_98.exe", "win98"));
    std::string output;
    const DWORD code = suite_test::RunProgram(copy, "--gtest_filter=WideStubs.FailAs*", 120000, &output);
    suite_test::EmulateRelease("wide_stubs_at_98.exe", "");
    EXPECT_EQ(0u, code) << output;
    EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test")) << output;
    EXPECT_EQ(std::string::npos, output.find("[  SKIPPED ]")) << output;
    return;
  }
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  const HMODULE advapi = LoadLibraryA("advapi32.dll");
  const std::string path = suite_test::ScratchFolder("wide_stubs") + "\\file.txt";
  const std::wstring widePath(path.begin(), path.end());

  using CreateFileFunction = decltype(&CreateFileW);
  const auto createFile = reinterpret_cast<CreateFileFunction>(reinterpret_cast<void*>(GetProcAddress(kernel, "CreateFileW")));
  ASSERT_NE(nullptr, createFile);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, createFile(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << "the stub made no file";

  using OpenKeyFunction = decltype(&RegOpenKeyExW);
  const auto openKey = reinterpret_cast<OpenKeyFunction>(reinterpret_cast<void*>(GetProcAddress(advapi, "RegOpenKeyExW")));
  ASSERT_NE(nullptr, openKey);
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_CALL_NOT_IMPLEMENTED, openKey(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key));

  // What the release implements is the system's own.
  using LengthFunction = decltype(&lstrlenW);
  const auto length = reinterpret_cast<LengthFunction>(reinterpret_cast<void*>(GetProcAddress(kernel, "lstrlenW")));
  ASSERT_NE(nullptr, length);
  EXPECT_EQ(3, length(L"abc"));

  // The program's own entry takes the ANSI form.
  const suite::FileHandle file(
      CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_NE(INVALID_HANDLE_VALUE, file.get()) << suite_test::StatusText(static_cast<LONG>(GetLastError()));
}

// What the strict mode does with each import-table slot, on a slot of the
// test's own.
TEST(WideStubs, EachImportSlotIsKeptOrStubbed) {
  struct Row {
    const char* function;
    bool ninetyFive;
    suite_test::WideImport done;
  };
  const Row rows[] = {
      {"CreateFileW", false, suite_test::WideImport::kStubbed},
      {"CreateFileW", true, suite_test::WideImport::kStubbed},
      {"CreateFileA", true, suite_test::WideImport::kKept},
      {"lstrlenW", true, suite_test::WideImport::kKept},         // Windows 95 implements it
      {"lstrcpyW", false, suite_test::WideImport::kKept},        // 98 and ME do
      {"lstrcpyW", true, suite_test::WideImport::kNoStub},       // 95 does not, and no stub stands for it
      {"GetLongPathNameW", false, suite_test::WideImport::kNoStub},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.function) + (row.ninetyFive ? " on 95" : " on 98"));
    int sentinel = 0;
    void* slot = &sentinel;
    EXPECT_EQ(row.done, suite_test::StubWideImport(row.function, &slot, row.ninetyFive));
    EXPECT_EQ(row.done == suite_test::WideImport::kStubbed, slot != &sentinel);
  }

  // The stub in a slot answers as the 95 family's stub does.
  void* slot = nullptr;
  ASSERT_EQ(suite_test::WideImport::kStubbed, suite_test::StubWideImport("CreateFileW", &slot, false));
  const std::string path = suite_test::ScratchFolder("wide_stub_slot") + "\\file.txt";
  const std::wstring widePath(path.begin(), path.end());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, reinterpret_cast<decltype(&CreateFileW)>(slot)(widePath.c_str(), GENERIC_WRITE, 0,
                                                                                nullptr, CREATE_ALWAYS, 0, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
}
