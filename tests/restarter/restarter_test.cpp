// restarter.exe end to end, under Wine's release emulation: copies of the
// real program run as Windows 95 to XP against stand-in shell processes, a
// window that sees the restart request, and other holders of its mutex.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instance_guard.h"
#include "row_trace.h"
#include "stand_in.h"
#include "suite_test.h"
#include "suitelib/owners.h"

using rig::StartAs;
using suite_test::Child;

namespace {

const DWORD kRunTimeout = 60000;

// A copy of restarter.exe that sees the given release.
std::string RestarterAs(const std::string& release, const std::string& tag) {
  const std::string name = "restarter_" + tag + ".exe";
  const std::string path = suite_test::ScratchFolder("restarter_" + tag) + "\\" + name;
  if (!suite_test::CopyFileTo(suite_test::BuiltFile(SUITE_RESTARTER_EXE), path)) return std::string();
  if (!suite_test::EmulateRelease(name, release)) return std::string();
  return path;
}

// A top-level window that logs the session-end messages a restart request
// sends it.
class SessionWatcher {
 public:
  explicit SessionWatcher(const std::string& tag) {
    log_ = suite_test::ScratchFolder("watch_" + tag) + "\\messages.log";
    started_ = window_.Start(suite_test::HelperProgram("window_helper.exe"), "WatcherWindow_" + tag + " \"" + log_ + "\"");
    started_ = started_ && suite_test::WaitUntil([this] { return Log().find("READY") != std::string::npos; }, 30000);
  }
  bool started() const { return started_; }
  std::string Log() const { return suite_test::ReadWholeFile(log_); }
  bool SawRestart(DWORD timeoutMs) const {
    return suite_test::WaitUntil(
        [this] {
          const std::string log = Log();
          return log.find("QUERYENDSESSION") != std::string::npos && log.find("ENDSESSION 1") != std::string::npos;
        },
        timeoutMs);
  }

 private:
  Child window_;
  std::string log_;
  bool started_ = false;
};

// Starts copies of the program all at once and waits for each; gives their
// exit codes (0xFFFFFFFF for one that did not start or end).
std::vector<DWORD> RunCopiesTogether(const std::string& program, size_t copies) {
  std::vector<Child> children(copies);
  std::vector<DWORD> codes(copies, 0xFFFFFFFFu);
  for (Child& child : children) child.Start(program);
  for (size_t i = 0; i < copies; ++i) {
    if (children[i].Wait(kRunTimeout)) codes[i] = children[i].ExitCode();
  }
  return codes;
}

bool MutexExists() {
  return suite::KernelHandle(OpenMutexA(SYNCHRONIZE, FALSE, kInstanceMutexName)).valid();
}

struct ReleaseCase {
  const char* release;
  bool actsOnShell;
};

class Restarter : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(Restarter, ActsOnlyOnWindows98AndMe) {
  const ReleaseCase& c = GetParam();
  if (!suite_test::OnWine() && suite_test::ThisRelease() != c.release)
    GTEST_SKIP() << "not under Wine: this machine is "
                 << (suite_test::ThisRelease().empty() ? "none of the six releases" : suite_test::ThisRelease())
                 << ", and only Wine makes a program see another release";
  // On a real 98 or ME the program would end the machine's own shell and
  // restart it in the middle of the kit's run.
  if (!suite_test::OnWine() && c.actsOnShell)
    GTEST_SKIP() << "not under Wine: on this " << c.release
                 << " restarter.exe ends the real shell and asks Windows to restart, which the kit does "
                    "only as its last step";
  const std::string tag = c.release;
  Child lower, upper, iexplorer, old;
  ASSERT_TRUE(StartAs(lower, tag + "_lower", "explorer.exe"));
  ASSERT_TRUE(StartAs(upper, tag + "_upper", "EXPLORER.EXE"));
  ASSERT_TRUE(StartAs(iexplorer, tag + "_iexplorer", "IEXPLORER.EXE"));
  ASSERT_TRUE(StartAs(old, tag + "_old", "explorer.exe.old"));
  SessionWatcher watcher(tag);
  ASSERT_TRUE(watcher.started());

  const std::string restarter = RestarterAs(c.release, tag);
  ASSERT_FALSE(restarter.empty());
  EXPECT_EQ(0u, suite_test::RunProgram(restarter, "", kRunTimeout));

  if (c.actsOnShell) {
    ASSERT_TRUE(lower.Wait(10000));
    ASSERT_TRUE(upper.Wait(10000));
    EXPECT_EQ(1u, lower.ExitCode());
    EXPECT_EQ(1u, upper.ExitCode());
    EXPECT_TRUE(watcher.SawRestart(15000)) << "log: " << watcher.Log();
  } else {
    EXPECT_FALSE(watcher.SawRestart(2000)) << "log: " << watcher.Log();
    EXPECT_TRUE(lower.Running());
    EXPECT_TRUE(upper.Running());
  }
  EXPECT_TRUE(iexplorer.Running());
  EXPECT_TRUE(old.Running());
  EXPECT_FALSE(MutexExists()) << "released and closed at the end";
}

INSTANTIATE_TEST_SUITE_P(Releases, Restarter,
                         ::testing::Values(ReleaseCase{"win95", false}, ReleaseCase{"win98", true},
                                           ReleaseCase{"winme", true}, ReleaseCase{"nt40", false},
                                           ReleaseCase{"win2k", false}, ReleaseCase{"winxp", false}),
                         [](const ::testing::TestParamInfo<ReleaseCase>& row) { return std::string(row.param.release); });

// Another holder of the mutex, owning it or not, stops every copy at once.
TEST(RestarterGuard, AnyHolderOfTheMutexStopsEveryCopy) {
  SUITE_SKIP_UNLESS_WINE("the copies must act as on Windows 98, which only Wine makes them see here");
  for (const char* ownership : {"--own", ""}) {
    SCOPED_TRACE(*ownership ? "owned" : "not owned");
    Child holder, shell;
    ASSERT_TRUE(StartAs(holder, "holder", "holder.exe", std::string("--life 60000 --mutex ZKDeleteTemp ") + ownership));
    ASSERT_TRUE(suite_test::WaitUntil(MutexExists, 20000));
    ASSERT_TRUE(StartAs(shell, "guard_shell", "explorer.exe"));
    SessionWatcher watcher(std::string("guard") + (*ownership ? "owned" : "open"));
    ASSERT_TRUE(watcher.started());

    // Several copies at once, as the 98 family, where each would act.
    const std::string restarter = RestarterAs("win98", "guard");
    ASSERT_FALSE(restarter.empty());
    EXPECT_EQ(std::vector<DWORD>(6, 0), RunCopiesTogether(restarter, 6));
    EXPECT_TRUE(shell.Running());
    EXPECT_FALSE(watcher.SawRestart(2000)) << "log: " << watcher.Log();
    EXPECT_TRUE(MutexExists()) << "the holder's mutex is left alone";
  }
}

// Copies started together without any other holder: each ends with 0, the
// shell is gone and no copy leaves the mutex behind. Which copies act depends
// on scheduling, so this shows only that racing copies end cleanly; that the
// loser of the race stays out is shown in process (restarter_run_test).
TEST(RestarterGuard, CopiesStartedTogetherAllEndWithZero) {
  SUITE_SKIP_UNLESS_WINE("the copies must act as on Windows 98, which only Wine makes them see here");
  Child shell;
  ASSERT_TRUE(StartAs(shell, "together_shell", "explorer.exe"));
  const std::string restarter = RestarterAs("win98", "together");
  ASSERT_FALSE(restarter.empty());
  EXPECT_EQ(std::vector<DWORD>(6, 0), RunCopiesTogether(restarter, 6));
  ASSERT_TRUE(shell.Wait(10000));
  EXPECT_EQ(1u, shell.ExitCode());
  EXPECT_FALSE(MutexExists());
}

// The rule after CreateMutexA, fed what the platform answers when another
// process created the mutex between our open test and our creation.
TEST(RestarterGuard, MutexCreatedByAnotherCopyStopsThisOne) {
  Child other;
  ASSERT_TRUE(StartAs(other, "race_holder", "holder.exe", "--life 60000 --mutex ZKDeleteTemp"));
  ASSERT_TRUE(suite_test::WaitUntil(MutexExists, 20000));
  SetLastError(0xdeadbeef);
  suite::KernelHandle mutex(CreateMutexA(nullptr, TRUE, kInstanceMutexName));
  const DWORD error = GetLastError();
  ASSERT_NE(nullptr, mutex.get());
  mutex.reset();
  EXPECT_TRUE(AnotherCopyCreatedMutex(error));

  struct Case {
    DWORD error;
    bool stop;
  } const cases[] = {{ERROR_ALREADY_EXISTS, true}, {ERROR_SUCCESS, false}, {ERROR_ACCESS_DENIED, false},
                     {0xdeadbeef, false}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].stop, AnotherCopyCreatedMutex(cases[i].error))
        << suite_test::RowTrace("error", suite_test::Hex(cases[i].error));
  }
}

}  // namespace
