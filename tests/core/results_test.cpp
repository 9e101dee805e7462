// The runner's switches, the probe's answer, what an output says about its
// tests, and the results, totals, verdict and exit code built on them.
#include "results.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using kit::Outcome;
using kit::Result;

TEST(RunnerSwitches, ReadOrRefused) {
  struct Case {
    const char* line;
    bool read;
    bool last;
    uint32_t limit;
    const char* bad;  // the word not understood
  };
  const Case cases[] = {
      {"", true, false, kit::kDefaultLimitSeconds, ""},
      {"   ", true, false, kit::kDefaultLimitSeconds, ""},
      {"/last", true, true, kit::kDefaultLimitSeconds, ""},
      {"-LAST", true, true, kit::kDefaultLimitSeconds, ""},
      {"/limit:900", true, false, 900, ""},
      {" /Limit:1\t/last ", true, true, 1, ""},
      {"/limit:99999", true, false, 99999, ""},
      {"/limit:100000", false, false, 0, "/limit:100000"},
      {"/limit:0", false, false, 0, "/limit:0"},
      {"/limit:2.5", false, false, 0, "/limit:2.5"},  // tenths
      {"/limit:30x", false, false, 0, "/limit:30x"},  // trailing junk
      {"/limit:", false, false, 0, "/limit:"},
      {"/limit:-5", false, false, 0, "/limit:-5"},
      {"/limit=5", false, false, 0, "/limit=5"},
      {"/limits:5", false, false, 0, "/limits:5"},
      {"/lastx", false, false, 0, "/lastx"},
      {"last", false, false, 0, "last"},
      {"/last /quick", false, true, 0, "/quick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    kit::Settings settings;
    const char* bad = nullptr;
    uint32_t badLength = 0;
    ASSERT_EQ(c.read, kit::ReadSwitches(c.line, settings, &bad, &badLength));
    EXPECT_EQ(c.last, settings.last);
    if (c.read) {
      EXPECT_EQ(c.limit, settings.limitSeconds);
    } else {
      ASSERT_NE(nullptr, bad);
      EXPECT_EQ(c.bad, std::string(bad, badLength));
    }
  }
}

// Only the illegal-instruction code means "no CMOV": any other failure of
// the probe leaves it unknown, and every program runs.
TEST(ProbeAnswer, OnlyTheIllegalInstructionMeansNo) {
  struct Case {
    Outcome outcome;
    uint32_t exitCode;
    kit::Cmov cmov;
  };
  const Case cases[] = {
      {Outcome::kExited, 0, kit::Cmov::kYes},
      {Outcome::kExited, kit::kIllegalInstruction, kit::Cmov::kNo},
      {Outcome::kExited, 0xC0000005u, kit::Cmov::kUnknown},  // access violation
      {Outcome::kExited, 0xC0000096u, kit::Cmov::kUnknown},  // privileged instruction
      {Outcome::kExited, 2, kit::Cmov::kUnknown},            // ran, with a wrong value
      {Outcome::kNotStarted, 0, kit::Cmov::kUnknown},
      {Outcome::kNotStarted, kit::kIllegalInstruction, kit::Cmov::kUnknown},
      {Outcome::kEnded, kit::kIllegalInstruction, kit::Cmov::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.outcome)) + " " + std::to_string(c.exitCode));
    EXPECT_EQ(c.cmov, kit::CmovFrom(c.outcome, c.exitCode));
  }
}

kit::TestCounts CountsOf(const std::string& output) {
  kit::TestCounts counts;
  kit::CountTests(output.data(), static_cast<uint32_t>(output.size()), counts);
  return counts;
}

// GoogleTest's closing lines of a run with 3 tests, p passed and s skipped.
std::string GoogleTestEnd(int passed, int skipped) {
  std::string text = "[==========] 3 tests from 1 test suite ran. (5 ms total)\r\n";
  text += "[  PASSED  ] " + std::to_string(passed) + " tests.\r\n";
  if (skipped > 0) text += "[  SKIPPED ] " + std::to_string(skipped) + " tests, listed below:\r\n[  SKIPPED ] A.B\r\n";
  return text;
}

TEST(OutputCounts, GoogleTestAndEndToEndLines) {
  const std::string skippedTest =
      "[ RUN      ] Suite.Test\r\nC:\\src\\tests\\a_test.cpp:12: Skipped\r\nthe suite is installed here\r\n\r\n"
      "[  SKIPPED ] Suite.Test (0 ms)\r\n";
  struct Case {
    std::string output;
    bool summary;
    uint32_t skippedTests;
    bool noTestRan;
    const char* reason;
  };
  const Case cases[] = {
      {"[==========] Running 3 tests from 1 test suite.\r\n" + GoogleTestEnd(3, 0), true, 0, false, ""},
      {GoogleTestEnd(2, 1), true, 1, false, ""},
      {skippedTest + GoogleTestEnd(0, 3), true, 3, true, "the suite is installed here"},
      // A skip at set-up: no test ran, none passed.
      {"[==========] 0 tests from 0 test suites ran. (0 ms total)\n[  PASSED  ] 0 tests.\n", true, 0, true, ""},
      // Output with neither: the exit code alone says.
      {"stand-in: the last step ran\n[  SKIPPED ] 2 tests, listed below:\n", false, 2, false, ""},
      {"", false, 0, false, ""},
      // The end-to-end programs' lines.
      {"ok   found\r\nskip a copy alone: on Windows 98 and ME it is in use\r\nok   ran\r\n", false, 1, false,
       "a copy alone: on Windows 98 and ME it is in use"},
      {"skip one: no\r\nskip two: no either\r\ne2e_x: 0 checks, 0 failed\r\n", false, 2, true, "one: no"},
      {"ok   found\r\nFAIL ran: exit 3\r\n", false, 0, false, ""},
  };
  for (const Case& c : cases) {
    // Not the output itself: its GoogleTest lines in a failure's trace
    // would read as this test's own.
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    const kit::TestCounts counts = CountsOf(c.output);
    EXPECT_EQ(c.summary, counts.summary);
    EXPECT_EQ(c.skippedTests, counts.SkippedTests());
    EXPECT_EQ(c.noTestRan, counts.NoTestRan());
    EXPECT_STREQ(c.reason, counts.reason);
  }
}

// The test programs' filter's line at exit: how many of the Pentium Pro's
// instructions it carried out, only from a line of its own.
TEST(OutputCounts, InstructionsCarriedOut) {
  const struct {
    std::string output;
    uint32_t carriedOut;
  } cases[] = {
      {GoogleTestEnd(3, 0), 0},
      {GoogleTestEnd(3, 0) + "[ CARRIED OUT ] 1108 instructions that this processor lacks\r\n", 1108},
      {"[ CARRIED OUT ] 7 instructions that this processor lacks\n" + GoogleTestEnd(3, 0), 7},
      {"[ CARRIED OUT ] none\r\n", 0},
      {"a test said [ CARRIED OUT ] 9\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    EXPECT_EQ(c.carriedOut, CountsOf(c.output).carriedOut);
  }
}

TEST(OutputCounts, LongReasonIsCut) {
  const kit::TestCounts counts = CountsOf("skip x: " + std::string(500, 'r') + "\n");
  EXPECT_EQ(sizeof counts.reason - 1, std::strlen(counts.reason));
}

TEST(ProgramResult, FromOutcomeExitLeftoverAndTests) {
  const kit::TestCounts ran = CountsOf(GoogleTestEnd(3, 0));
  const kit::TestCounts none = CountsOf(GoogleTestEnd(0, 3));
  struct Case {
    Outcome outcome;
    uint32_t exitCode;
    bool left;
    const kit::TestCounts& counts;
    Result result;
  };
  const Case cases[] = {
      {Outcome::kExited, 0, false, ran, Result::kPassed},
      {Outcome::kExited, 1, false, ran, Result::kFailed},
      {Outcome::kExited, 0xC0000005u, false, none, Result::kFailed},
      // What a program left below the suite's key fails it.
      {Outcome::kExited, 0, true, ran, Result::kFailed},
      {Outcome::kExited, 0, true, none, Result::kFailed},
      // A program that never started ran nothing, and that is a failure.
      {Outcome::kNotStarted, 0, false, ran, Result::kFailed},
      {Outcome::kNotStarted, 0, false, none, Result::kFailed},
      {Outcome::kEnded, 0, false, ran, Result::kEnded},
      {Outcome::kExited, 0, false, none, Result::kSkipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.outcome)) + " " + std::to_string(c.exitCode) +
                 (c.left ? " left" : ""));
    EXPECT_EQ(c.result, kit::ResultOf(c.outcome, c.exitCode, c.left, c.counts));
  }
  EXPECT_STREQ("skipped", kit::ResultName(Result::kSkipped));
  EXPECT_STREQ("ended", kit::ResultName(Result::kEnded));
}

// A run is green only where a program passed and none failed or was ended.
TEST(RunVerdict, TotalsVerdictAndExitCode) {
  struct Case {
    const char* name;
    std::initializer_list<Result> results;
    kit::Verdict verdict;
    int exitCode;
  };
  const Case cases[] = {
      {"passed", {Result::kPassed, Result::kPassed}, kit::Verdict::kAllPassed, 0},
      {"passed and skipped", {Result::kSkipped, Result::kPassed}, kit::Verdict::kAllPassed, 0},
      {"one failed", {Result::kPassed, Result::kFailed}, kit::Verdict::kSomeFailed, 1},
      {"one ended", {Result::kPassed, Result::kEnded}, kit::Verdict::kSomeFailed, 1},
      {"only ended", {Result::kEnded}, kit::Verdict::kSomeFailed, 1},
      {"all skipped", {Result::kSkipped, Result::kSkipped}, kit::Verdict::kNothingTested, 1},
      {"none ran", {}, kit::Verdict::kNothingTested, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Totals totals;
    for (Result result : c.results) kit::Count(totals, result, result == Result::kSkipped ? 2 : 0);
    EXPECT_EQ(c.results.size(), totals.programs);
    EXPECT_EQ(c.results.size(), totals.passed + totals.failed + totals.ended + totals.skipped);
    EXPECT_EQ(c.verdict, kit::VerdictOf(totals));
    EXPECT_EQ(c.exitCode, kit::ExitCodeOf(kit::VerdictOf(totals)));
  }
  kit::Totals totals;
  kit::Count(totals, Result::kPassed, 3);
  kit::Count(totals, Result::kSkipped, 2);
  kit::Count(totals, Result::kPassed, 0);
  EXPECT_EQ(5u, totals.skippedTests);
  EXPECT_EQ(2u, totals.programsWithSkips);
  EXPECT_EQ(1u, totals.skipped);
  EXPECT_STRNE(kit::VerdictText(kit::Verdict::kAllPassed), kit::VerdictText(kit::Verdict::kNothingTested));
}

}  // namespace
