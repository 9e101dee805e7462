// Sibling program control with real windows: stand-in programs copied to the
// siblings' program files register the siblings' window classes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "caller.h"
#include "helpers/append_line.h"
#include "iat_hook.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/owners.h"
#include "suitelib/sibling_programs.h"

namespace {

using suite_test::RowTrace;
using suite_test::SystemDir;
struct Program {
  const char* windowClass;
  const char* file;
  bool inSystemDir;
};

// The six siblings in table order, then the update program.
const Program kPrograms[] = {
    {"Zentaro Tray Dock", "ZK2K.EXE", true}, {"Palvex Clock", "ZKCLOCK.EXE", false},
    {"PalvexMM", "PALVEXMM.EXE", false},      {"Palvex Game", "ZKGAME.EXE", false},
    {"Palvex Screen Test", "ZKSCRTST.EXE", false}, {"Burnrom", "ZKBURNER.EXE", false},
    {"ZKTemberUpdate", "ZKTEMBER.EXE", false},
};
constexpr int kUpdate = 6;

int Count(const std::string& text, const std::string& line) {
  int count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

BOOL CALLBACK EndStandIn(HWND window, LPARAM) {
  char className[64] = "";
  GetClassNameA(window, className, sizeof className);
  for (const Program& program : kPrograms) {
    if (lstrcmpA(className, program.windowClass) == 0) PostMessageA(window, WM_DESTROY, 0, 0);
  }
  return TRUE;
}

bool AnyStandInWindow() {
  for (const Program& program : kPrograms) {
    if (FindWindowA(program.windowClass, nullptr)) return true;
  }
  return false;
}

class Siblings : public ::testing::Test {
 protected:
  void SetUp() override {
    suite_ = SystemDir() + "\\Palvex";
    CreateDirectoryA(suite_.c_str(), nullptr);
    CreateDirectoryA((suite_ + "\\Tember").c_str(), nullptr);
    EndEverything(SUITE_HERE);
    const std::string helper = suite_test::HelperProgram("window_helper.exe");
    for (int i = 0; i < 7; ++i) {
      ASSERT_TRUE(suite_test::CopyFileTo(helper, ProgramPath(i))) << ProgramPath(i);
      DeleteFileA(LogOf(ProgramPath(i)).c_str());
    }
    // Copies in the wrong folders: a start from there would show in their logs.
    decoys_ = {suite_ + "\\ZK2K.EXE", SystemDir() + "\\ZKCLOCK.EXE", SystemDir() + "\\ZKBURNER.EXE"};
    for (const std::string& decoy : decoys_) {
      ASSERT_TRUE(suite_test::CopyFileTo(helper, decoy));
      DeleteFileA(LogOf(decoy).c_str());
    }
    for (int& flag : RunningSiblings) flag = 0;
  }
  void TearDown() override {
    EndEverything(SUITE_HERE);
    for (int i = 0; i < 7; ++i) {
      DeleteFileA(ProgramPath(i).c_str());
      DeleteFileA(LogOf(ProgramPath(i)).c_str());
    }
    for (const std::string& decoy : decoys_) {
      DeleteFileA(decoy.c_str());
      DeleteFileA(LogOf(decoy).c_str());
    }
    for (int& flag : RunningSiblings) flag = 0;
  }
  void EndEverything(suite_test::Caller caller) {
    const auto trace = caller.Trace();
    for (suite_test::Child& child : children_) child.Kill();
    children_.clear();
    suite_test::WaitUntil(
        [] {
          EnumWindows(EndStandIn, 0);
          return !AnyStandInWindow();
        },
        20000);
    ASSERT_FALSE(AnyStandInWindow());
  }

  std::string ProgramPath(int row) const {
    if (row == kUpdate) return suite_ + "\\Tember\\" + kPrograms[row].file;
    return (kPrograms[row].inSystemDir ? SystemDir() : suite_) + "\\" + kPrograms[row].file;
  }
  static std::string LogOf(const std::string& program) { return program + ".log"; }
  std::string Log(int row) const { return suite_test::ReadWholeFile(LogOf(ProgramPath(row))); }

  // Starts the stand-in of a row and waits for its window.
  void Start(suite_test::Caller caller, int row, const std::string& arguments = "") {
    const auto trace = caller.Trace();
    suite_test::Child child;
    ASSERT_TRUE(child.Start(ProgramPath(row), arguments)) << RowTrace("program", kPrograms[row].file);
    children_.push_back(std::move(child));
    ASSERT_TRUE(suite_test::WaitUntil([&] { return FindWindowA(kPrograms[row].windowClass, nullptr) != nullptr; },
                                      20000))
        << RowTrace("program", kPrograms[row].file);
  }

  std::string suite_;
  std::vector<std::string> decoys_;
  std::vector<suite_test::Child> children_;
};

TEST_F(Siblings, NothingRunning) {
  for (int& flag : RunningSiblings) flag = 1;
  EXPECT_EQ(1, NoteRunningSiblings());
  for (int i = 0; i < RUNNING_FLAG_COUNT; ++i) EXPECT_EQ(0, RunningSiblings[i]) << "flag " << i;
  EXPECT_EQ(1, CloseSiblings());
  EXPECT_EQ(1, RestartSiblings());
  Sleep(1500);
  EXPECT_FALSE(AnyStandInWindow()) << "nothing started";
  for (int i = 0; i < 7; ++i) EXPECT_EQ("", Log(i)) << RowTrace("program", kPrograms[i].file);
}

TEST_F(Siblings, NoteSetsEachOfTheSevenFlags) {
  Start(SUITE_HERE, 1);
  Start(SUITE_HERE, 3);
  Start(SUITE_HERE, 5);
  Start(SUITE_HERE, kUpdate);
  EXPECT_EQ(1, NoteRunningSiblings());
  const int expected[RUNNING_FLAG_COUNT] = {0, 1, 0, 1, 0, 1, 1};
  for (int i = 0; i < RUNNING_FLAG_COUNT; ++i) EXPECT_EQ(expected[i], RunningSiblings[i]) << "flag " << i;

  // Every call overwrites all seven.
  children_[0].Kill();
  ASSERT_TRUE(suite_test::WaitUntil([] { return !FindWindowA("Palvex Clock", nullptr); }, 20000));
  Start(SUITE_HERE, 0);
  EXPECT_EQ(1, NoteRunningSiblings());
  const int again[RUNNING_FLAG_COUNT] = {1, 0, 0, 1, 0, 1, 1};
  for (int i = 0; i < RUNNING_FLAG_COUNT; ++i) EXPECT_EQ(again[i], RunningSiblings[i]) << "flag " << i;
}

TEST_F(Siblings, CloseSendsCloseThenDestroyToTheSixSiblingsOnly) {
  for (int i = 0; i < 7; ++i) Start(SUITE_HERE, i);
  NoteRunningSiblings();
  EXPECT_EQ(1, CloseSiblings());
  for (int i = 0; i < SIBLING_COUNT; ++i) {
    // Each send returned once the window had handled it: the log is complete.
    EXPECT_EQ("START\nCLOSE\nDESTROY\n", Log(i)) << RowTrace("program", kPrograms[i].file);
  }
  EXPECT_EQ("START\n", Log(kUpdate)) << "the update program is not touched";
  EXPECT_TRUE(FindWindowA("ZKTemberUpdate", nullptr));
  for (int i = 0; i < RUNNING_FLAG_COUNT; ++i) EXPECT_EQ(1, RunningSiblings[i]) << "flags unchanged: " << i;
}

// The title of the window that a lookup by class finds now ("" when none).
std::string TitleFoundFor(const char* windowClass) {
  char title[64] = "";
  if (HWND window = FindWindowA(windowClass, nullptr)) GetWindowTextA(window, title, sizeof title);
  return title;
}

TEST_F(Siblings, CloseSendsDestroyToTheWindowItClosed) {
  // Each stand-in makes a second window of its class, above the first, when
  // it is asked to close: WM_DESTROY must still go to the first.
  for (int i = 0; i < SIBLING_COUNT; ++i) Start(SUITE_HERE, i, "--twin --stay");
  EXPECT_EQ(1, CloseSiblings());
  for (int i = 0; i < SIBLING_COUNT; ++i) {
    SCOPED_TRACE(RowTrace("program", kPrograms[i].file));
    EXPECT_EQ("START\nCLOSE 1\nDESTROY 1\n", Log(i));
    EXPECT_EQ("Stand-in 2", TitleFoundFor(kPrograms[i].windowClass)) << "a fresh lookup finds the second window";
  }
}

TEST_F(Siblings, RestartStartsExactlyTheNotedOnesFromTheirFolders) {
  Start(SUITE_HERE, 0);  // ZK2K.EXE, from the system directory
  Start(SUITE_HERE, 1);  // ZKCLOCK.EXE, from the suite folder
  Start(SUITE_HERE, kUpdate);
  NoteRunningSiblings();
  CloseSiblings();
  ASSERT_TRUE(suite_test::WaitUntil(
      [] { return !FindWindowA("Zentaro Tray Dock", nullptr) && !FindWindowA("Palvex Clock", nullptr); }, 20000));
  for (int i = 0; i < 7; ++i) DeleteFileA(LogOf(ProgramPath(i)).c_str());

  EXPECT_EQ(1, RestartSiblings());
  EXPECT_TRUE(suite_test::WaitUntil([&] { return Log(0) == "START\n" && Log(1) == "START\n"; }, 20000));
  EXPECT_EQ(1, RestartSiblings()) << "the flags stay: a second call starts them again";
  EXPECT_TRUE(suite_test::WaitUntil([&] { return Count(Log(0), "START") == 2 && Count(Log(1), "START") == 2; }, 20000))
      << Log(0) << "/" << Log(1);

  Sleep(500);
  for (int i = 2; i < 7; ++i)
    EXPECT_EQ("", Log(i)) << RowTrace("program", kPrograms[i].file) << ": not noted, or the update program";
  for (const std::string& decoy : decoys_) EXPECT_EQ("", suite_test::ReadWholeFile(LogOf(decoy))) << decoy;
  const int expected[RUNNING_FLAG_COUNT] = {1, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < RUNNING_FLAG_COUNT; ++i) EXPECT_EQ(expected[i], RunningSiblings[i]) << "flag " << i;
}

TEST_F(Siblings, CloseTemberUpdateTakesAboutFourSeconds) {
  Start(SUITE_HERE, kUpdate);
  Start(SUITE_HERE, 1);
  const DWORD start = GetTickCount();
  EXPECT_EQ(1, CloseTemberUpdate());
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 3900u) << "ten passes of two 200 ms pauses";
  // Closed on the first pass; the later passes find no window.
  EXPECT_EQ("START\nCLOSE\nDESTROY\n", Log(kUpdate));
  EXPECT_FALSE(FindWindowA("ZKTemberUpdate", nullptr));
  EXPECT_EQ("START\n", Log(1)) << "siblings are not touched";

  // Without an update program it still takes the whole time.
  const DWORD again = GetTickCount();
  EXPECT_EQ(1, CloseTemberUpdate());
  EXPECT_GE(GetTickCount() - again, 3900u);
}

TEST_F(Siblings, AnUpdateProgramThatStaysIsAskedTenTimes) {
  Start(SUITE_HERE, kUpdate, "--stay");
  EXPECT_EQ(1, CloseTemberUpdate());
  std::string expected = "START\n";
  for (int pass = 0; pass < 10; ++pass) expected += "CLOSE\nDESTROY\n";
  EXPECT_EQ(expected, Log(kUpdate));
}

// One CLOSE or DESTROY line of a stand-in started with --twin --times.
struct Received {
  std::string what;
  int window;
  DWORD at;
};

std::vector<Received> ReceivedMessages(const std::string& log) {
  std::vector<Received> received;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    char what[16] = "";
    int window = 0;
    unsigned long at = 0;
    if (std::sscanf(log.substr(start, end - start).c_str(), "%15s %d @%lu", what, &window, &at) == 3)
      received.push_back({what, window, static_cast<DWORD>(at)});
    start = end + 1;
  }
  return received;
}

TEST_F(Siblings, CloseTemberUpdatePausesAfterEachMessageAndLooksUpEachPass) {
  // The update program makes a second window above the first on its first
  // WM_CLOSE: the first pass's WM_DESTROY goes to the window it closed, the
  // later passes find the second. Each message arrives at least one pause
  // after the one before, and the call ends one pause after the last.
  Start(SUITE_HERE, kUpdate, "--twin --stay --times");
  EXPECT_EQ(1, CloseTemberUpdate());
  const DWORD end = GetTickCount();
  const std::vector<Received> received = ReceivedMessages(Log(kUpdate));
  ASSERT_EQ(20u, received.size()) << Log(kUpdate);
  constexpr DWORD kAtLeast = 150;  // the 200 ms pause, less the clocks' steps
  for (size_t i = 0; i < received.size(); ++i) {
    SCOPED_TRACE(RowTrace("message", i));
    EXPECT_EQ(i % 2 == 0 ? "CLOSE" : "DESTROY", received[i].what);
    EXPECT_EQ(i < 2 ? 1 : 2, received[i].window);
    if (i > 0) {
      EXPECT_GE(received[i].at - received[i - 1].at, kAtLeast);
    }
  }
  EXPECT_GE(end - received.back().at, kAtLeast) << "the pass's last pause";
}

DWORD WINAPI RunCloseSiblings(void*) {
  CloseSiblings();
  return 0;
}

TEST_F(Siblings, AHungSiblingDoesNotHangTheCaller) {
  Start(SUITE_HERE, 0, "--hang 120000");  // stops handling messages on WM_CLOSE
  Start(SUITE_HERE, 1);
  suite::KernelHandle thread(suite_test::StartThread(RunCloseSiblings, nullptr));
  ASSERT_NE(nullptr, thread.get());
  // Two bounded sends to the hung window, then the next sibling.
  const DWORD bound = 2 * SIBLING_MESSAGE_TIMEOUT_MS + 10000;
  const DWORD wait = WaitForSingleObject(thread.get(), bound);
  if (wait != WAIT_OBJECT_0) {
    children_[0].Kill();  // releases the caller so the test can end
    WaitForSingleObject(thread.get(), INFINITE);
  }
  thread.reset();
  EXPECT_EQ(WAIT_OBJECT_0, wait) << "CloseSiblings still waiting after " << bound << " ms";
  EXPECT_EQ("START\nCLOSE\nDESTROY\n", Log(1)) << "the next sibling is still closed";
  EXPECT_EQ("START\nCLOSE\n", Log(0));
}

// The window helper's log holds every line it appends, on every release:
// the opens go through a stand-in that holds them to what 95 to ME have,
// the generic rights only (a right beyond them, such as appending alone,
// leaves a handle that cannot write there).
decltype(&CreateFileA) g_createFile = nullptr;
std::vector<DWORD> g_logAccess, g_logShare;

HANDLE WINAPI CreateFileWithGenericRights(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                          DWORD disposition, DWORD flags, HANDLE pattern) {
  g_logAccess.push_back(access);
  g_logShare.push_back(share);
  return g_createFile(path, access & (GENERIC_READ | GENERIC_WRITE), share, security, disposition, flags, pattern);
}

TEST(HelperLog, HoldsEveryLineAppended) {
  const std::string log = suite_test::ScratchFolder("helper_log") + "\\helper.log";
  g_logAccess.clear();
  g_logShare.clear();
  {
    iat::Replacement open("KERNEL32.dll", "CreateFileA", reinterpret_cast<void*>(&CreateFileWithGenericRights));
    ASSERT_TRUE(open.installed());
    g_createFile = reinterpret_cast<decltype(&CreateFileA)>(open.original());
    for (const char* line : {"START\n", "CLOSE\n", "DESTROY\n"}) AppendLine(log.c_str(), line);
  }
  EXPECT_EQ("START\nCLOSE\nDESTROY\n", suite_test::ReadWholeFile(log));
  ASSERT_EQ(3u, g_logAccess.size());
  for (size_t i = 0; i < g_logAccess.size(); ++i) {
    SCOPED_TRACE(RowTrace("append", i));
    EXPECT_EQ(0u, g_logAccess[i] & ~DWORD(GENERIC_READ | GENERIC_WRITE)) << "a right that 95 to ME do not have";
    if (suite_test::On95Family()) {
      EXPECT_EQ(0u, g_logShare[i] & FILE_SHARE_DELETE) << "unknown to 95 to ME";
    }
  }
}

}  // namespace
