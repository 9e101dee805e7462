// Terminating the shell and requesting the restart, in this process: the
// restart request is caught in the import table (so nothing restarts), the
// processes are real, and the process-list functions come either from the
// real kernel or from a scripted stand-in library.
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "full_path_list.h"
#include "iat_hook.h"
#include "row_trace.h"
#include "shell_restart.h"
#include "stand_in.h"
#include "suite_test.h"
#include "suitelib/owners.h"

using rig::StartAs;
using suite_test::Child;
using suite_test::RowTrace;

namespace {

// The handles the operation acquires and gives back, in order, while
// g_logging is set: opened processes, terminations, closes, library
// releases and the restart request.
struct HandleEvent {
  char kind;  // 'o' OpenProcess, 't' TerminateProcess, 'c' CloseHandle, 'f' FreeLibrary, 'x' ExitWindowsEx
  void* handle;
};
std::vector<HandleEvent> g_events;
bool g_logging = false;
void* g_realCloseHandle = nullptr;
void* g_realFreeLibrary = nullptr;

void LogEvent(char kind, void* handle) {
  if (g_logging) g_events.push_back({kind, handle});
}

// ExitWindowsEx as the tests want it: recorded, never passed on.
struct RestartRecord {
  int calls = 0;
  UINT flags = 0;
  DWORD reason = 0;
  BOOL answer = TRUE;
  std::vector<Child*> mustHaveEnded;  // checked when the request comes
  bool allEnded = true;
} g_restart;

BOOL WINAPI FakeExitWindowsEx(UINT flags, DWORD reason) {
  LogEvent('x', nullptr);
  ++g_restart.calls;
  g_restart.flags = flags;
  g_restart.reason = reason;
  for (Child* child : g_restart.mustHaveEnded) {
    if (!child->Wait(5000)) g_restart.allEnded = false;
  }
  return g_restart.answer;
}

// OpenProcess and TerminateProcess as the operation calls them: the
// arguments recorded, the calls passed on. Wine accepts any access mask, but
// NT 4.0 to XP refuse the newer headers' 0x1FFFFF.
struct ProcessCall {
  DWORD access;
  BOOL inherit;
  UINT exitCode;
};
std::vector<ProcessCall> g_opens, g_terminations;
void* g_realOpenProcess = nullptr;
void* g_realTerminateProcess = nullptr;

HANDLE WINAPI RecordOpenProcess(DWORD access, BOOL inherit, DWORD id) {
  g_opens.push_back({access, inherit, 0});
  const HANDLE process =
      reinterpret_cast<HANDLE(WINAPI*)(DWORD, BOOL, DWORD)>(g_realOpenProcess)(access, inherit, id);
  LogEvent('o', process);
  return process;
}

BOOL WINAPI RecordTerminateProcess(HANDLE process, UINT exitCode) {
  g_terminations.push_back({0, FALSE, exitCode});
  LogEvent('t', process);
  return reinterpret_cast<BOOL(WINAPI*)(HANDLE, UINT)>(g_realTerminateProcess)(process, exitCode);
}

BOOL WINAPI RecordCloseHandle(HANDLE handle) {
  LogEvent('c', handle);
  return reinterpret_cast<decltype(&CloseHandle)>(g_realCloseHandle)(handle);
}

BOOL WINAPI RecordFreeLibrary(HMODULE module) {
  LogEvent('f', module);
  return reinterpret_cast<decltype(&FreeLibrary)>(g_realFreeLibrary)(module);
}

std::string FakeToolhelp(const char* form) {
  return suite_test::HelperProgram((std::string("fake_toolhelp_") + form + ".dll").c_str());
}

// The full stand-in, loaded by the test so that its script stays in place
// while the operation loads and releases it too.
class ScriptedToolhelp {
 public:
  ScriptedToolhelp() : path_(FakeToolhelp("full")), module_(LoadLibraryA(path_.c_str())) {
    if (!module_) return;
    set_ = reinterpret_cast<SetFn>(reinterpret_cast<void*>(GetProcAddress(module_.get(), "FakeSetProcesses")));
    sawBadSize_ = reinterpret_cast<SawFn>(reinterpret_cast<void*>(GetProcAddress(module_.get(), "FakeSawBadSize")));
    lastSnapshot_ =
        reinterpret_cast<LastFn>(reinterpret_cast<void*>(GetProcAddress(module_.get(), "FakeLastSnapshot")));
  }

  bool loaded() const { return set_ && sawBadSize_ && lastSnapshot_; }
  HMODULE module() const { return module_.get(); }
  const char* path() const { return path_.c_str(); }
  void Script(const std::vector<PROCESSENTRY32>& list, bool failSnapshot) {
    set_(list.data(), static_cast<int>(list.size()), failSnapshot);
  }
  bool SawBadSize() const { return sawBadSize_() != FALSE; }
  HANDLE LastSnapshot() const { return lastSnapshot_(); }
  // Drops the test's own reference; afterwards the module is loaded only if
  // somebody else still holds it.
  void Unload() { module_.reset(); }

 private:
  using SetFn = void(WINAPI*)(const PROCESSENTRY32*, int, BOOL);
  using SawFn = BOOL(WINAPI*)();
  using LastFn = HANDLE(WINAPI*)();
  std::string path_;
  suite::LibraryModule module_;
  SetFn set_ = nullptr;
  SawFn sawBadSize_ = nullptr;
  LastFn lastSnapshot_ = nullptr;
};

// Program file texts as a process list gives them, and whether each is the
// shell: the decision's table, and the list the scripted walk meets.
struct ShellName {
  const char* exeFile;
  bool shell;
};
// The walk meets shells between other entries and last of all.
const ShellName kShellNames[] = {
    {"", false},
    {"C:\\WINDOWS\\", false},
    {"C:\\WINDOWS\\EXPLORER.EXE", true},
    {"C:\\WINDOWS\\IEXPLORER.EXE", false},
    {"explorer.exe", true},
    {"C:\\WINDOWS\\explorer.exe.old", false},
    {"EXPLORER.EXE", true},
    {"C:\\WINDOWS\\explorer.exe\\", false},
    {"\\explorer.exe", true},
    {"explorer", false},
    {" explorer.exe", false},
    {"C:\\explorer.exe\\notepad.exe", false},
    {"C:\\WINDOWS\\Explorer.exe", true},
};
constexpr size_t kShellNameCount = sizeof kShellNames / sizeof kShellNames[0];

class ShellRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    g_restart = RestartRecord();
    ASSERT_TRUE(hook_.installed());
  }
  // The record may point at a test's own children, which end with it.
  void TearDown() override { g_restart = RestartRecord(); }
  iat::Replacement hook_{"USER32.dll", "ExitWindowsEx", reinterpret_cast<void*>(&FakeExitWindowsEx)};
};

TEST(ShellProgramFile, Table) {
  for (const ShellName& name : kShellNames) {
    EXPECT_EQ(name.shell, IsShellProgramFile(name.exeFile)) << RowTrace("exeFile", name.exeFile);
  }
}

TEST_F(ShellRestart, WithoutTheShellFlagRequestsTheRestartAtOnce) {
  struct Case {
    DWORD flags;
    BOOL answer;
  } const cases[] = {{0, TRUE}, {0, FALSE}, {1, TRUE}, {2, TRUE}, {8, TRUE}, {0xFFFFFFFBu, TRUE}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(RowTrace("flags", suite_test::Hex(cases[i].flags), "answer", cases[i].answer));
    g_restart = RestartRecord();
    g_restart.answer = cases[i].answer;
    iat::Counter loads("KERNEL32.dll", "LoadLibraryA");
    ASSERT_TRUE(loads.installed());
    EXPECT_EQ(cases[i].answer, TerminateShellAndRestart(cases[i].flags));
    EXPECT_EQ(0, loads.calls()) << "no process list is read";
    EXPECT_EQ(1, g_restart.calls);
    EXPECT_EQ(static_cast<UINT>(EWX_REBOOT), g_restart.flags);
    EXPECT_EQ(0u, g_restart.reason);
  }
}

TEST_F(ShellRestart, GivesUpWhenTheProcessListCannotBeRead) {
  const std::string forms[] = {FakeToolhelp("no_snapshot"), FakeToolhelp("no_first"), FakeToolhelp("no_next"),
                               suite_test::HelperProgram("no_such_library.dll")};
  Child shell;
  ASSERT_TRUE(StartAs(shell, "giveup_shell", "explorer.exe"));
  for (size_t i = 0; i < sizeof forms / sizeof forms[0]; ++i) {
    SCOPED_TRACE(RowTrace("library", forms[i]));
    g_restart = RestartRecord();
    EXPECT_EQ(0, TerminateShellAndRestartUsing(forms[i].c_str(), RESTART_KILL_SHELL));
    EXPECT_EQ(0, g_restart.calls) << "no restart";
    EXPECT_EQ(nullptr, GetModuleHandleA(forms[i].c_str())) << "library released";
  }
  EXPECT_TRUE(shell.Running());
}

TEST_F(ShellRestart, GivesUpWhenTheSnapshotFails) {
  ScriptedToolhelp fake;
  ASSERT_TRUE(fake.loaded());
  fake.Script({}, true);
  EXPECT_EQ(0, TerminateShellAndRestartUsing(fake.path(), RESTART_KILL_SHELL));
  EXPECT_EQ(0, g_restart.calls);
  fake.Unload();
  EXPECT_EQ(nullptr, GetModuleHandleA(fake.path())) << "the operation's reference was released";
}

// The log of one call: each process handle is terminated through and closed
// once, the snapshot closed and the library released, all before the
// restart request, which comes last. A handle value may come back from a
// later OpenProcess once it is closed, so the log is read in order.
void ExpectEverythingGivenBackBeforeTheRestart(HANDLE snapshot, HMODULE library, int shells) {
  ASSERT_NE(nullptr, snapshot) << "the stand-in made no snapshot";
  std::vector<void*> openProcesses;
  int snapshotCloses = 0, libraryReleases = 0, processCloses = 0, restarts = 0;
  for (size_t i = 0; i < g_events.size(); ++i) {
    const HandleEvent& event = g_events[i];
    SCOPED_TRACE(
        RowTrace("event", i, "kind", event.kind, "handle", suite_test::Hex(reinterpret_cast<UINT_PTR>(event.handle))));
    const auto open = std::find(openProcesses.begin(), openProcesses.end(), event.handle);
    switch (event.kind) {
      case 'o':
        if (event.handle != nullptr) openProcesses.push_back(event.handle);
        break;
      case 't':
        EXPECT_TRUE(open != openProcesses.end()) << "terminated through a handle the walk holds";
        break;
      case 'c':
        if (open != openProcesses.end()) {
          openProcesses.erase(open);
          ++processCloses;
        } else if (event.handle == snapshot) {
          ++snapshotCloses;
        } else {
          ADD_FAILURE() << "a close of a handle the operation did not acquire";
        }
        break;
      case 'f':
        EXPECT_EQ(library, event.handle) << "only the process-list library is released";
        ++libraryReleases;
        break;
      case 'x':
        ++restarts;
        EXPECT_EQ(g_events.size() - 1, i) << "the restart request comes last";
        EXPECT_TRUE(openProcesses.empty()) << openProcesses.size() << " process handle(s) still open";
        EXPECT_EQ(1, snapshotCloses) << "the snapshot is closed before the request";
        EXPECT_EQ(1, libraryReleases) << "the library is released before the request";
        break;
    }
  }
  EXPECT_EQ(1, restarts);
  EXPECT_EQ(shells, processCloses) << "one close per shell opened";
}

// A scripted process list: which entries are terminated, and that the walk
// goes on past entries it cannot open.
TEST_F(ShellRestart, WalksTheWholeListAndTerminatesEveryShell) {
  const ShellName* const entries = kShellNames;
  const size_t count = kShellNameCount;
  size_t shells = 0;
  Child children[count];
  std::vector<PROCESSENTRY32> list;
  for (size_t i = 0; i < count; ++i) {
    ASSERT_TRUE(StartAs(children[i], "walk_" + std::to_string(i), "waiter.exe"))
        << RowTrace("exeFile", entries[i].exeFile);
    PROCESSENTRY32 entry;
    std::memset(&entry, 0, sizeof entry);
    entry.dwSize = sizeof entry;
    entry.th32ProcessID = children[i].Id();
    lstrcpynA(entry.szExeFile, entries[i].exeFile, sizeof entry.szExeFile);
    list.push_back(entry);
    if (i == 2) {
      // A shell whose process is gone: opening it fails, the walk goes on.
      PROCESSENTRY32 gone = entry;
      gone.th32ProcessID = 0xFFFFFFF0u;
      list.push_back(gone);
    }
    if (entries[i].shell) {
      g_restart.mustHaveEnded.push_back(&children[i]);
      ++shells;
    }
  }

  ScriptedToolhelp fake;
  ASSERT_TRUE(fake.loaded());
  fake.Script(list, false);

  iat::Replacement open("KERNEL32.dll", "OpenProcess", reinterpret_cast<void*>(&RecordOpenProcess));
  iat::Replacement terminate("KERNEL32.dll", "TerminateProcess", reinterpret_cast<void*>(&RecordTerminateProcess));
  iat::Replacement close("KERNEL32.dll", "CloseHandle", reinterpret_cast<void*>(&RecordCloseHandle));
  iat::Replacement freeLibrary("KERNEL32.dll", "FreeLibrary", reinterpret_cast<void*>(&RecordFreeLibrary));
  g_realOpenProcess = open.original();
  g_realTerminateProcess = terminate.original();
  g_realCloseHandle = close.original();
  g_realFreeLibrary = freeLibrary.original();
  ASSERT_TRUE(open.installed() && terminate.installed() && close.installed() && freeLibrary.installed());
  g_opens.clear();
  g_terminations.clear();
  g_events.clear();

  g_restart.answer = TRUE;
  g_logging = true;
  EXPECT_EQ(TRUE, TerminateShellAndRestartUsing(fake.path(), RESTART_KILL_SHELL | 0x10));
  g_logging = false;
  EXPECT_EQ(1, g_restart.calls);
  ExpectEverythingGivenBackBeforeTheRestart(fake.LastSnapshot(), fake.module(), static_cast<int>(shells));
  // Every shell and the one that is gone are opened, with the full access of
  // NT 4.0 and not inheritable; the shells are terminated with exit code 1.
  ASSERT_EQ(shells + 1, g_opens.size());
  for (const ProcessCall& call : g_opens) {
    EXPECT_EQ(0x1F0FFFu, call.access);
    EXPECT_EQ(FALSE, call.inherit);
  }
  ASSERT_EQ(shells, g_terminations.size());
  for (const ProcessCall& call : g_terminations) EXPECT_EQ(1u, call.exitCode);
  EXPECT_TRUE(g_restart.allEnded) << "every shell ended before the restart request";
  EXPECT_FALSE(fake.SawBadSize()) << "each fetch got a record sized 296";
  for (size_t i = 0; i < count; ++i) {
    if (entries[i].shell) {
      EXPECT_EQ(1u, children[i].ExitCode()) << RowTrace("exeFile", entries[i].exeFile);
    } else {
      EXPECT_TRUE(children[i].Running()) << RowTrace("exeFile", entries[i].exeFile);
    }
  }
  fake.Unload();
  EXPECT_EQ(nullptr, GetModuleHandleA(fake.path())) << "the operation's reference was released";
}

TEST_F(ShellRestart, AnEmptyProcessListStillRestarts) {
  ScriptedToolhelp fake;
  ASSERT_TRUE(fake.loaded());
  fake.Script({}, false);
  g_restart.answer = FALSE;  // the request's own result comes back
  EXPECT_EQ(FALSE, TerminateShellAndRestartUsing(fake.path(), RESTART_KILL_SHELL));
  EXPECT_EQ(1, g_restart.calls);
}

// The real kernel's process list (bare file names under Wine; full paths as
// 95 to ME give them when it runs as one of those).
TEST_F(ShellRestart, TerminatesRealShellProcessesOnly) {
  Child lower, upper, iexplorer, old;
  ASSERT_TRUE(StartAs(lower, "real_lower", "explorer.exe"));
  ASSERT_TRUE(StartAs(upper, "real_upper", "EXPLORER.EXE"));
  ASSERT_TRUE(StartAs(iexplorer, "real_iexplorer", "IEXPLORER.EXE"));
  ASSERT_TRUE(StartAs(old, "real_old", "explorer.exe.old"));
  g_restart.mustHaveEnded = {&lower, &upper};

  const bool fullPaths = suite_test::OnWine() && suite_test::On95Family();
  std::unique_ptr<full_path_list::FullPathList> list;
  if (fullPaths) {
    list = std::make_unique<full_path_list::FullPathList>();
    ASSERT_TRUE(list->installed());
  }
  EXPECT_EQ(TRUE, TerminateShellAndRestart(RESTART_KILL_SHELL));
  if (fullPaths) {
    EXPECT_GE(list->fullPaths(), 4) << "the list named the processes by their full paths";
  }
  EXPECT_EQ(1, g_restart.calls);
  EXPECT_TRUE(g_restart.allEnded);
  EXPECT_EQ(1u, lower.ExitCode());
  EXPECT_EQ(1u, upper.ExitCode());
  EXPECT_TRUE(iexplorer.Running());
  EXPECT_TRUE(old.Running());
}

}  // namespace
