// The program's run in this process, with another process holding the
// instance mutex: what the system answers is steered and recorded through
// the import table. The restart request is never passed on, and the kernel's
// process list is replaced by an empty stand-in, so nothing real is ended.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "iat_hook.h"
#include "instance_guard.h"
#include "restarter_run.h"
#include "row_trace.h"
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
  bool createFails = false;      // CreateMutexA gives no handle
  bool getMessageFails = false;  // the first GetMessageA answers -1
  bool win98 = false;            // the version the probe is given
  bool logging = false;          // while the run runs
  int opens = 0;
  int creates = 0;
  int versionQueries = 0;
  int libraryLoads = 0;  // LoadLibraryA calls of any name
  int snapshotLookups = 0;
  int restarts = 0;
  bool heldAtRestart = false;
  HANDLE opened = nullptr;  // what a successful open gave the run
  HANDLE created = nullptr;  // what the creation gave the run
  BOOL createdOwned = FALSE;
  // In order: the restart request, the release and close of the created
  // mutex, and every step of draining the queue.
  std::vector<std::string> events;
} g_record;

void Log(const std::string& event) {
  if (g_record.logging) g_record.events.push_back(event);
}

// A message as the log names it: WM_DESTROY to no window with both
// parameters 0 is the one the run posts itself.
std::string MessageName(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && window == nullptr && wParam == 0 && lParam == 0) return "WM_DESTROY";
  return suite_test::RowTrace("window", suite_test::Hex(reinterpret_cast<UINT_PTR>(window)), "message",
                              suite_test::Hex(message), "wParam", suite_test::Hex(wParam), "lParam",
                              suite_test::Hex(static_cast<ULONG_PTR>(lParam)));
}

using OpenMutexFn = HANDLE(WINAPI*)(DWORD, BOOL, LPCSTR);
using CreateMutexFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR);
using LoadLibraryFn = HMODULE(WINAPI*)(LPCSTR);
using GetProcFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);

OpenMutexFn g_realOpen = nullptr;
CreateMutexFn g_realCreate = nullptr;
LoadLibraryFn g_realLoad = nullptr;
GetProcFn g_realGetProc = nullptr;
decltype(&ReleaseMutex) g_realRelease = nullptr;
decltype(&CloseHandle) g_realCloseHandle = nullptr;
decltype(&PostQuitMessage) g_realPostQuit = nullptr;
decltype(&PostMessageA) g_realPost = nullptr;
decltype(&GetMessageA) g_realGetMessage = nullptr;
decltype(&TranslateMessage) g_realTranslate = nullptr;
decltype(&DispatchMessageA) g_realDispatch = nullptr;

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
  g_record.createdOwned = owned;
  if (g_record.createFails) {
    SetLastError(ERROR_INVALID_HANDLE);  // what a name taken by another kind of object gives
    return nullptr;
  }
  g_record.created = g_realCreate(attributes, owned, name);
  return g_record.created;
}

// The release is passed on; its answer shows whether the run owned the mutex.
BOOL WINAPI FakeReleaseMutex(HANDLE mutex) {
  const BOOL released = g_realRelease(mutex);
  if (mutex != nullptr && mutex == g_record.created) Log(released ? "release" : "release refused");
  return released;
}

BOOL WINAPI FakeCloseHandle(HANDLE handle) {
  if (handle != nullptr && handle == g_record.created) Log("close");
  return g_realCloseHandle(handle);
}

void WINAPI FakePostQuitMessage(int exitCode) {
  Log("quit posted " + std::to_string(exitCode));
  g_realPostQuit(exitCode);
}

BOOL WINAPI FakePostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Log("posted " + MessageName(window, message, wParam, lParam));
  return g_realPost(window, message, wParam, lParam);
}

BOOL WINAPI FakeGetMessageA(MSG* msg, HWND window, UINT first, UINT last) {
  if (window != nullptr || first != 0 || last != 0) Log("GetMessageA for some windows or messages only");
  if (g_record.getMessageFails) {
    g_record.getMessageFails = false;
    Log("failed");
    return -1;
  }
  const BOOL got = g_realGetMessage(msg, window, first, last);
  if (got > 0) Log("got " + MessageName(msg->hwnd, msg->message, msg->wParam, msg->lParam));
  if (got == 0) Log("quit " + std::to_string(msg->wParam));
  return got;
}

BOOL WINAPI FakeTranslateMessage(const MSG* msg) {
  Log("translate " + MessageName(msg->hwnd, msg->message, msg->wParam, msg->lParam));
  return g_realTranslate(msg);
}

LRESULT WINAPI FakeDispatchMessageA(const MSG* msg) {
  Log("dispatch " + MessageName(msg->hwnd, msg->message, msg->wParam, msg->lParam));
  return g_realDispatch(msg);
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
  Log("restart");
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
  bool createFails;
  bool getMessageFails;
  bool win98;
  int creates;         // CreateMutexA calls
  int versionQueries;  // the platform probe asked
  int walks;           // process-list loads and snapshot lookups, each
  int restarts;
  bool heldAtRestart;  // a mutex of the name exists during the request
  std::vector<std::string> events;
};

// The queue drained after the mutex is gone: the posted WM_DESTROY is the
// one message handled, then the quit message (0) ends the loop.
const std::vector<std::string> kDrain = {"quit posted 0",  "posted WM_DESTROY",   "got WM_DESTROY",
                                         "translate WM_DESTROY", "dispatch WM_DESTROY", "quit 0"};

std::vector<std::string> Events(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST(RestarterRun, GuardAndRestartFollowTheMutex) {
  const Case cases[] = {
      // The open finds the other copy's mutex: nothing else happens.
      {"open finds the mutex", true, false, false, false, true, 0, 0, 0, 0, false, {}},
      // The other copy created it after our open test: the creation says so,
      // and the handle goes without a release (ours never owned it).
      {"another copy won the race", true, true, false, false, true, 1, 0, 0, 0, false, {"close"}},
      // The restart comes while the run owns the mutex; it is released and
      // then closed.
      {"alone on 98/ME", false, false, false, false, true, 1, 1, 1, 1, true,
       Events({"restart", "release", "close"}, kDrain)},
      {"alone elsewhere", false, false, false, false, false, 1, 1, 0, 0, false, Events({"release", "close"}, kDrain)},
      // Without a mutex the run goes on all the same.
      {"the mutex cannot be made", false, false, true, false, true, 1, 1, 1, 1, false, Events({"restart"}, kDrain)},
      // A failing GetMessageA ends the loop as the quit message does (a loop
      // that waited for 0 alone could spin on -1 for ever).
      {"GetMessageA fails", false, false, false, true, false, 1, 1, 0, 0, false,
       {"release", "close", "quit posted 0", "posted WM_DESTROY", "failed"}},
  };
  iat::Replacement open("KERNEL32.dll", "OpenMutexA", reinterpret_cast<void*>(&FakeOpenMutexA));
  iat::Replacement create("KERNEL32.dll", "CreateMutexA", reinterpret_cast<void*>(&FakeCreateMutexA));
  iat::Replacement version("KERNEL32.dll", "GetVersionExA", reinterpret_cast<void*>(&FakeGetVersionExA));
  iat::Replacement load("KERNEL32.dll", "LoadLibraryA", reinterpret_cast<void*>(&FakeLoadLibraryA));
  iat::Replacement getProc("KERNEL32.dll", "GetProcAddress", reinterpret_cast<void*>(&FakeGetProcAddress));
  iat::Replacement restart("USER32.dll", "ExitWindowsEx", reinterpret_cast<void*>(&FakeExitWindowsEx));
  iat::Replacement release("KERNEL32.dll", "ReleaseMutex", reinterpret_cast<void*>(&FakeReleaseMutex));
  iat::Replacement close("KERNEL32.dll", "CloseHandle", reinterpret_cast<void*>(&FakeCloseHandle));
  iat::Replacement postQuit("USER32.dll", "PostQuitMessage", reinterpret_cast<void*>(&FakePostQuitMessage));
  iat::Replacement post("USER32.dll", "PostMessageA", reinterpret_cast<void*>(&FakePostMessageA));
  iat::Replacement getMessage("USER32.dll", "GetMessageA", reinterpret_cast<void*>(&FakeGetMessageA));
  iat::Replacement translate("USER32.dll", "TranslateMessage", reinterpret_cast<void*>(&FakeTranslateMessage));
  iat::Replacement dispatch("USER32.dll", "DispatchMessageA", reinterpret_cast<void*>(&FakeDispatchMessageA));
  g_realOpen = Real<OpenMutexFn>(open);
  g_realCreate = Real<CreateMutexFn>(create);
  g_realLoad = Real<LoadLibraryFn>(load);
  g_realGetProc = Real<GetProcFn>(getProc);
  g_realRelease = Real<decltype(&ReleaseMutex)>(release);
  g_realCloseHandle = Real<decltype(&CloseHandle)>(close);
  g_realPostQuit = Real<decltype(&PostQuitMessage)>(postQuit);
  g_realPost = Real<decltype(&PostMessageA)>(post);
  g_realGetMessage = Real<decltype(&GetMessageA)>(getMessage);
  g_realTranslate = Real<decltype(&TranslateMessage)>(translate);
  g_realDispatch = Real<decltype(&DispatchMessageA)>(dispatch);
  // The real functions are set before anything can fail: CloseHandle, for
  // one, is called on the way out of a failed assertion too.
  const std::pair<const iat::Replacement*, const char*> hooks[] = {
      {&open, "OpenMutexA"},        {&create, "CreateMutexA"},         {&version, "GetVersionExA"},
      {&load, "LoadLibraryA"},      {&getProc, "GetProcAddress"},      {&restart, "ExitWindowsEx"},
      {&release, "ReleaseMutex"},   {&close, "CloseHandle"},           {&postQuit, "PostQuitMessage"},
      {&post, "PostMessageA"},      {&getMessage, "GetMessageA"},      {&translate, "TranslateMessage"},
      {&dispatch, "DispatchMessageA"}};
  for (const auto& hook : hooks) ASSERT_TRUE(hook.first->installed()) << hook.second << " is not imported";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Child holder;
    if (c.holder) {
      ASSERT_TRUE(StartAs(holder, "run_holder", "holder.exe", "--life 60000 --mutex ZKDeleteTemp --own"));
      ASSERT_TRUE(suite_test::WaitUntil(MutexExists, 20000));
    }
    g_record = Record();
    g_record.openAnswersNull = c.openAnswersNull;
    g_record.createFails = c.createFails;
    g_record.getMessageFails = c.getMessageFails;
    g_record.win98 = c.win98;
    PlatformFamilyCache = -1;
    MSG stale;
    while (PeekMessageA(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }

    g_record.logging = true;
    EXPECT_EQ(0, RunRestarter(GetModuleHandleA(nullptr)));
    g_record.logging = false;
    // What a failed GetMessageA left in the queue goes before the next case.
    while (PeekMessageA(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
    // The run closes the handle its open gave it (and once the holder has
    // gone, no mutex may be left: checked at the end of each case).
    if (g_record.opened) {
      EXPECT_FALSE(suite_test::HandleIsOpen(g_record.opened)) << "opened mutex closed";
    }
    EXPECT_EQ(1, g_record.opens);
    EXPECT_EQ(c.creates, g_record.creates);
    EXPECT_EQ(c.versionQueries, g_record.versionQueries) << "platform probe";
    EXPECT_EQ(c.walks, g_record.libraryLoads) << "process-list library";
    EXPECT_EQ(c.walks, g_record.snapshotLookups) << "process-list walk";
    EXPECT_EQ(c.restarts, g_record.restarts) << "restart requests";
    if (c.restarts) {
      EXPECT_EQ(c.heldAtRestart, g_record.heldAtRestart) << "the mutex is held during the request";
    }
    if (c.creates) {
      EXPECT_EQ(TRUE, g_record.createdOwned) << "created initially owned";
    }
    EXPECT_EQ(c.events, g_record.events);
    EXPECT_EQ(c.holder, MutexExists()) << "only the holder's mutex is left";
    holder.Kill();
    ASSERT_TRUE(suite_test::WaitUntil([] { return !MutexExists(); }, 20000)) << "no handle left open";
  }
  PlatformFamilyCache = -1;
}

}  // namespace
