// The runner's rules (results.h).
#include "results.h"

namespace kit {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether [word, word + length) is name, in any case (the switches are ASCII).
bool SameWord(const char* word, uint32_t length, const char* name) {
  uint32_t i = 0;
  for (; i < length && name[i] != '\0'; ++i) {
    if (Lower(word[i]) != name[i]) return false;
  }
  return i == length && name[i] == '\0';
}

// A whole number of [text, text + length), digits only; false when there is
// none, anything else, or it reaches kLimitBound.
bool WholeSeconds(const char* text, uint32_t length, uint32_t* value) {
  if (length == 0) return false;
  uint32_t n = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    n = n * 10 + static_cast<uint32_t>(text[i] - '0');
    if (n >= kLimitBound) return false;
  }
  *value = n;
  return true;
}

bool StartsWith(const char* line, uint32_t length, const char* mark) {
  uint32_t i = 0;
  for (; mark[i] != '\0'; ++i) {
    if (i >= length || line[i] != mark[i]) return false;
  }
  return true;
}

uint32_t MarkLength(const char* mark) {
  uint32_t n = 0;
  while (mark[n] != '\0') ++n;
  return n;
}

// The number at the start of [text, text + length) (0 when none; at most
// nine digits are read).
uint32_t NumberAt(const char* text, uint32_t length, bool* found) {
  uint32_t n = 0;
  uint32_t i = 0;
  for (; i < length && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  *found = i > 0;
  return n;
}

void SetReason(TestCounts& counts, const char* text, uint32_t length) {
  if (counts.reason[0] != '\0') return;
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == ' ')) --length;
  uint32_t n = 0;
  for (; n < length && n + 1 < sizeof counts.reason; ++n) {
    const unsigned char c = static_cast<unsigned char>(text[n]);
    counts.reason[n] = c < ' ' ? ' ' : text[n];
  }
  counts.reason[n] = '\0';
}

}  // namespace

bool ReadSwitches(const char* line, Settings& settings, const char** bad, uint32_t* badLength) {
  while (*line != '\0') {
    while (*line == ' ' || *line == '\t') ++line;
    if (*line == '\0') break;
    const char* start = line;
    while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
    const uint32_t length = static_cast<uint32_t>(line - start);
    const bool isSwitch = start[0] == '/' || start[0] == '-';
    if (isSwitch && SameWord(start + 1, length - 1, "last")) {
      settings.last = true;
      continue;
    }
    uint32_t seconds = 0;
    if (isSwitch && length > 7 && SameWord(start + 1, 5, "limit") && start[6] == ':' &&
        WholeSeconds(start + 7, length - 7, &seconds) && seconds > 0) {
      settings.limitSeconds = seconds;
      continue;
    }
    *bad = start;
    *badLength = length;
    return false;
  }
  return true;
}

Cmov CmovFrom(Outcome outcome, uint32_t exitCode) {
  if (outcome != Outcome::kExited) return Cmov::kUnknown;
  if (exitCode == 0) return Cmov::kYes;
  return exitCode == kIllegalInstruction ? Cmov::kNo : Cmov::kUnknown;
}

void CountTests(const char* output, uint32_t length, TestCounts& counts) {
  counts.summary = false;
  counts.ran = counts.passed = counts.skipped = counts.checks = counts.skips = counts.carriedOut = 0;
  counts.reason[0] = '\0';
  static const char kRan[] = "[==========] ";
  static const char kPassed[] = "[  PASSED  ] ";
  static const char kSkipped[] = "[  SKIPPED ] ";
  static const char kSkipLine[] = ": Skipped";
  static const char kCarriedOut[] = "[ CARRIED OUT ] ";
  bool reasonNext = false;
  for (uint32_t at = 0; at < length;) {
    uint32_t end = at;
    while (end < length && output[end] != '\n') ++end;
    const char* line = output + at;
    uint32_t n = end - at;
    if (n > 0 && line[n - 1] == '\r') --n;
    bool found = false;
    if (reasonNext) {
      if (n > 0) SetReason(counts, line, n);
      reasonNext = false;
    }
    if (StartsWith(line, n, kRan)) {
      const uint32_t skip = MarkLength(kRan);
      const uint32_t value = NumberAt(line + skip, n - skip, &found);
      // "[==========] N tests from M test suites ran." (not the opening
      // "Running N tests ...").
      bool ran = false;
      for (uint32_t i = skip; !ran && i + 5 <= n; ++i) ran = StartsWith(line + i, n - i, " ran.");
      if (found && ran) {
        counts.summary = true;
        counts.ran = value;
      }
    } else if (StartsWith(line, n, kPassed)) {
      const uint32_t skip = MarkLength(kPassed);
      const uint32_t value = NumberAt(line + skip, n - skip, &found);
      if (found) counts.passed = value;
    } else if (StartsWith(line, n, kSkipped)) {
      const uint32_t skip = MarkLength(kSkipped);
      const uint32_t value = NumberAt(line + skip, n - skip, &found);
      if (found) counts.skipped = value;
    } else if (StartsWith(line, n, kCarriedOut)) {
      const uint32_t skip = MarkLength(kCarriedOut);
      const uint32_t value = NumberAt(line + skip, n - skip, &found);
      if (found) counts.carriedOut = value;
    } else if (StartsWith(line, n, "ok   ") || StartsWith(line, n, "FAIL ")) {
      ++counts.checks;
    } else if (StartsWith(line, n, "skip ")) {
      ++counts.skips;
      SetReason(counts, line + 5, n - 5);
    } else {
      const uint32_t mark = MarkLength(kSkipLine);
      // "path:line: Skipped", the message on the next line.
      if (n >= mark && StartsWith(line + n - mark, mark, kSkipLine)) reasonNext = true;
    }
    at = end < length ? end + 1 : length;
  }
}

Result ResultOf(Outcome outcome, uint32_t exitCode, bool leftSomething, const TestCounts& counts) {
  if (outcome == Outcome::kNotStarted) return Result::kFailed;
  if (outcome == Outcome::kEnded) return Result::kEnded;
  if (exitCode != 0 || leftSomething) return Result::kFailed;
  return counts.NoTestRan() ? Result::kSkipped : Result::kPassed;
}

const char* ResultName(Result result) {
  switch (result) {
    case Result::kPassed:
      return "passed";
    case Result::kFailed:
      return "failed";
    case Result::kEnded:
      return "ended";
    case Result::kSkipped:
      return "skipped";
  }
  return "failed";
}

void Count(Totals& totals, Result result, uint32_t skippedTests) {
  ++totals.programs;
  switch (result) {
    case Result::kPassed:
      ++totals.passed;
      break;
    case Result::kFailed:
      ++totals.failed;
      break;
    case Result::kEnded:
      ++totals.ended;
      break;
    case Result::kSkipped:
      ++totals.skipped;
      break;
  }
  if (skippedTests > 0) {
    totals.skippedTests += skippedTests;
    ++totals.programsWithSkips;
  }
}

Verdict VerdictOf(const Totals& totals) {
  if (totals.failed + totals.ended > 0) return Verdict::kSomeFailed;
  return totals.passed > 0 ? Verdict::kAllPassed : Verdict::kNothingTested;
}

const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::kAllPassed:
      return "every program that ran passed";
    case Verdict::kSomeFailed:
      return "some programs failed or were ended";
    case Verdict::kNothingTested:
      return "nothing was tested: no program here ran a test";
  }
  return "some programs failed or were ended";
}

int ExitCodeOf(Verdict verdict) { return verdict == Verdict::kAllPassed ? kExitAllPassed : kExitSomeFailed; }

}  // namespace kit
