// The program's run in this process, with another process holding the
// instance mutex: what the system answers is steered and recorded through
// the import table. The restart request is never passed on, and the kernel's
// process list is replaced by an empty stand-in, so nothing real is ended.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "iat_hook.h"
#include "instance_guard.h"
#include "restarter_run.h"
#include "stand_in.h"
#include "suite_test.h"
#include "suitelib/owners.h"
#include "suitelib/platform_family.h"

using rig::StartAs;
using suite_test::Child;

namespace {

// What the run asked of the system.
struct Record {
  bool openAnswersNull = false;  // OpenMutexA finds nothing, as when another copy wins the race
  bool win98 = false;            // the version the probe is given
  int opens = 0;
  int creates = 0;
  int versionQueries = 0;
  int libraryLoads = 0;  // LoadLibraryA calls of any name
  int snapshotLookups = 0;
  int restarts = 0;
  bool heldAtRestart = false;
  HANDLE opened = nullptr;  // what a successful open gave the run
} g_record;

using OpenMutexFn = HANDLE(WINAPI*)(DWORD, BOOL, LPCSTR);
using CreateMutexFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR);
using LoadLibraryFn = HMODULE(WINAPI*)(LPCSTR);
using GetProcFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);

OpenMutexFn g_realOpen = nullptr;
CreateMutexFn g_realCreate = nullptr;
LoadLibraryFn g_realLoad = nullptr;
GetProcFn g_realGetProc = nullptr;

HANDLE WINAPI FakeOpenMutexA(DWORD access, BOOL inherit, LPCSTR name) {
  ++g_record.opens;
  if (g_record.openAnswersNull) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  g_record.opened = g_realOpen(access, inherit, name);
  return g_record.opened;
}

HANDLE WINAPI FakeCreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL owned, LPCSTR name) {
  ++g_record.creates;
  return g_realCreate(attributes, owned, name);
}

BOOL WINAPI FakeGetVersionExA(OSVERSIONINFOA* info) {
  ++g_record.versionQueries;
  info->dwPlatformId = g_record.win98 ? VER_PLATFORM_WIN32_WINDOWS : VER_PLATFORM_WIN32_NT;
  info->dwMajorVersion = g_record.win98 ? 4 : 5;
  info->dwMinorVersion = g_record.win98 ? 10 : 1;
  return TRUE;
}

// Every library load is recorded; the kernel (for its process list) is
// replaced by the stand-in, whose list is empty when freshly loaded.
HMODULE WINAPI FakeLoadLibraryA(LPCSTR) {
  ++g_record.libraryLoads;
  return g_realLoad(suite_test::HelperProgram("fake_toolhelp_full.dll").c_str());
}

FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name) {
  const bool byName = (reinterpret_cast<UINT_PTR>(name) >> 16) != 0;
  if (byName && std::strcmp(name, "CreateToolhelp32Snapshot") == 0) ++g_record.snapshotLookups;
  return g_realGetProc(module, name);
}

// Whether a mutex of the instance name exists (through the real function,
// whatever the import table holds).
bool MutexExists() {
  return suite::KernelHandle(g_realOpen(SYNCHRONIZE, FALSE, kInstanceMutexName)).valid();
}

BOOL WINAPI FakeExitWindowsEx(UINT, DWORD) {
  ++g_record.restarts;
  g_record.heldAtRestart = MutexExists();
  return TRUE;
}

template <typename Fn>
Fn Real(const iat::Replacement& hook) {
  return reinterpret_cast<Fn>(hook.original());
}

struct Case {
  const char* name;
  bool holder;           // another process holds the mutex
  bool openAnswersNull;  // ... but the open test misses it
  bool win98;
  int creates;         // CreateMutexA calls
  int versionQueries;  // the platform probe asked
  int walks;           // process-list loads and snapshot lookups, each
  int restarts;
};

TEST(RestarterRun, GuardAndRestartFollowTheMutex) {
  const Case cases[] = {
      // The open finds the other copy's mutex: nothing else happens.
      {"open finds the mutex", true, false, true, 0, 0, 0, 0},
      // The other copy created it after our open test: the creation says so.
      {"another copy won the race", true, true, true, 1, 0, 0, 0},
      {"alone on 98/ME", false, false, true, 1, 1, 1, 1},
      {"alone elsewhere", false, false, false, 1, 1, 0, 0},
  };
  iat::Replacement open("KERNEL32.dll", "OpenMutexA", reinterpret_cast<void*>(&FakeOpenMutexA));
  iat::Replacement create("KERNEL32.dll", "CreateMutexA", reinterpret_cast<void*>(&FakeCreateMutexA));
  iat::Replacement version("KERNEL32.dll", "GetVersionExA", reinterpret_cast<void*>(&FakeGetVersionExA));
  iat::Replacement load("KERNEL32.dll", "LoadLibraryA", reinterpret_cast<void*>(&FakeLoadLibraryA));
  iat::Replacement getProc("KERNEL32.dll", "GetProcAddress", reinterpret_cast<void*>(&FakeGetProcAddress));
  iat::Replacement restart("USER32.dll", "ExitWindowsEx", reinterpret_cast<void*>(&FakeExitWindowsEx));
  for (const iat::Replacement* hook : {&open, &create, &version, &load, &getProc, &restart}) {
    ASSERT_TRUE(hook->installed());
  }
  g_realOpen = Real<OpenMutexFn>(open);
  g_realCreate = Real<CreateMutexFn>(create);
  g_realLoad = Real<LoadLibraryFn>(load);
  g_realGetProc = Real<GetProcFn>(getProc);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Child holder;
    if (c.holder) {
      ASSERT_TRUE(StartAs(holder, "run_holder", "holder.exe", "--life 60000 --mutex ZKDeleteTemp --own"));
      ASSERT_TRUE(suite_test::WaitUntil(MutexExists, 20000));
    }
    g_record = Record();
    g_record.openAnswersNull = c.openAnswersNull;
    g_record.win98 = c.win98;
    PlatformFamilyCache = -1;

    EXPECT_EQ(0, RunRestarter(GetModuleHandleA(nullptr)));
    // The run closes the handle its open gave it (and once the holder has
    // gone, no mutex may be left: checked at the end of each case).
    DWORD handleFlags = 0;
    if (g_record.opened) {
      EXPECT_FALSE(GetHandleInformation(g_record.opened, &handleFlags)) << "opened mutex closed";
    }
    EXPECT_EQ(1, g_record.opens);
    EXPECT_EQ(c.creates, g_record.creates);
    EXPECT_EQ(c.versionQueries, g_record.versionQueries) << "platform probe";
    EXPECT_EQ(c.walks, g_record.libraryLoads) << "process-list library";
    EXPECT_EQ(c.walks, g_record.snapshotLookups) << "process-list walk";
    EXPECT_EQ(c.restarts, g_record.restarts) << "restart requests";
    if (c.restarts) {
      EXPECT_TRUE(g_record.heldAtRestart) << "the mutex is held during the request";
    }
    EXPECT_EQ(c.holder, MutexExists()) << "only the holder's mutex is left";
    holder.Kill();
    ASSERT_TRUE(suite_test::WaitUntil([] { return !MutexExists(); }, 20000)) << "no handle left open";
  }
  PlatformFamilyCache = -1;
}

}  // namespace
