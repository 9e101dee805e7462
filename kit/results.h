// The runner's rules over what it reads and what it decides: its switches,
// the processor probe's answer, what a program's output says about its
// tests, each program's result, the totals, the verdict and the exit code.
// Platform-free, for the native tests.
#pragma once

#include <stdint.h>

namespace kit {

constexpr uint32_t kDefaultLimitSeconds = 300;
// A limit of this many seconds or more is not taken.
constexpr uint32_t kLimitBound = 100000;

struct Settings {
  bool last = false;
  uint32_t limitSeconds = kDefaultLimitSeconds;
};

// Reads the switches (either / or - in front, any case): /last and
// /limit:N, N whole seconds from 1 to kLimitBound - 1. False on any other
// word, with [*bad, *bad + *badLength) the word not understood.
bool ReadSwitches(const char* line, Settings& settings, const char** bad, uint32_t* badLength);

// How a started program ended.
enum class Outcome { kExited, kEnded, kNotStarted };

// The exit code of a process ended by an illegal instruction.
constexpr uint32_t kIllegalInstruction = 0xC000001Du;

// Whether the processor has CMOV, from the probe's run: it exits 0 when it
// ran its CMOV, with the illegal-instruction code when the processor has
// none. Anything else (no probe, a crash of another kind, no end) is
// unknown, and every program runs: a wrong answer must never hide a failure.
enum class Cmov { kYes, kNo, kUnknown };
Cmov CmovFrom(Outcome outcome, uint32_t exitCode);

// What a program's output says about its tests. GoogleTest closes with
// "[==========] N tests from M test suites ran.", "[  PASSED  ] P tests."
// and "[  SKIPPED ] S tests, listed below:"; the kit's end-to-end programs
// print a line per check ("ok   ...", "FAIL ...") and per skipped part
// ("skip WHAT: REASON"); a test program for which the Pentium Pro's
// instructions were carried out says how many at its end.
struct TestCounts {
  // GoogleTest's closing lines were found.
  bool summary;
  uint32_t ran, passed, skipped;
  // The end-to-end programs' checks and skipped parts.
  uint32_t checks, skips;
  // The instructions that the test programs' filter carried out for a
  // processor that lacks them, from its line at exit, "[ CARRIED OUT ] N
  // instructions that this processor lacks" (none, and no line, where the
  // processor has them).
  uint32_t carriedOut;
  // The first skip's reason (GoogleTest's message line after "Skipped",
  // or the text after "skip "); empty when none was found.
  char reason[160];

  uint32_t SkippedTests() const { return skipped + skips; }
  // Whether the output shows that not one test ran: GoogleTest's summary
  // with none passed, or skipped parts and no check.
  bool NoTestRan() const { return summary ? passed == 0 : skips > 0 && checks == 0; }
};
void CountTests(const char* output, uint32_t length, TestCounts& counts);

enum class Result { kPassed, kFailed, kEnded, kSkipped };

// A program's result: failed when it did not start, exited other than 0 or
// left something below the suite's key; ended at its time limit; skipped
// when it exited 0 but ran no test; else passed.
Result ResultOf(Outcome outcome, uint32_t exitCode, bool leftSomething, const TestCounts& counts);
const char* ResultName(Result result);

struct Totals {
  uint32_t programs = 0, passed = 0, failed = 0, ended = 0, skipped = 0;
  // Programs not run: not for this release, needing the C runtime DLL
  // that cannot be loaded, of kind last without the switch.
  uint32_t skippedRelease = 0, skippedMsvcrt = 0, notRun = 0;
  // Skipped tests, and the programs that had some.
  uint32_t skippedTests = 0, programsWithSkips = 0;
};
void Count(Totals& totals, Result result, uint32_t skippedTests);

// Green only when a program passed and none failed or was ended: a run in
// which nothing was tested is never green.
enum class Verdict { kAllPassed, kSomeFailed, kNothingTested };
Verdict VerdictOf(const Totals& totals);
const char* VerdictText(Verdict verdict);

enum ExitCode : int { kExitAllPassed = 0, kExitSomeFailed = 1, kExitRefused = 2, kExitNoReport = 3 };
int ExitCodeOf(Verdict verdict);

}  // namespace kit
