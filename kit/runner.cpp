// The test kit's runner (runtests.exe). Started from the kit's folder, it
// runs each test program of the manifest whose row names this release, one
// at a time with a time limit, and writes report.txt beside itself: the
// machine, then per program its result, exit code, time and output, then
// the totals. The test programs on the C runtime hold the Pentium Pro's
// instructions (their libraries are built for it; the manifest marks them)
// and carry them out themselves where the processor lacks them: the runner
// starts its probe (cmovprobe.exe) once and says in the report's head
// whether the processor has CMOV, and per program how many instructions
// were carried out for it. They also need the C runtime DLL (msvcrt.dll),
// which plain Windows 95 may lack: where it cannot be loaded, those that
// need it are skipped, saying so. The report grows as the programs run (each part flushed to
// the disk), so a machine that stops in the middle leaves what was done.
// It shows nothing: like the shipped programs it is a program of the GUI
// subsystem without a window (the PE check holds it to their rules), so a
// double-click in Explorer starts it as quietly as a command prompt does,
// and no console of its own stays open on the screen; the report is its
// only output.
//
// Switches (either / or - in front, any case):
//   /last       also runs the programs of kind last, after the report's
//               totals, as the last step (they end processes other than
//               their own, or ask Windows to restart)
//   /limit:N    N seconds a program may run before it is ended (default 300)
// On Windows 98 and ME /last ends with the restart step (restart_step.h),
// which starts the runner once more after the restart, with /restarted.
//
// Exit code: 0 when every program that ran passed, 1 when one failed or was
// ended, 2 when the runner refused to start (the report says why), 3 when no
// report could be written.
#include <windows.h>

#include "machine.h"
#include "manifest.h"
#include "restart_step.h"
#include "run_program.h"
#include "suite_key.h"
#include "suitelib/owners.h"
#include "text.h"

namespace {

using kit::Text;

constexpr DWORD kDefaultLimitSeconds = 300;
constexpr char kManifestName[] = "manifest.txt";
constexpr char kReportName[] = "report.txt";
constexpr char kProbeName[] = "cmovprobe.exe";
// The probe starts and ends at once; a processor that takes longer is not
// answering.
constexpr DWORD kProbeLimitMs = 60 * 1000;
// Read at most this much of the manifest.
constexpr DWORD kManifestSize = 64 * 1024;

enum ExitCode : int { kAllPassed = 0, kSomeFailed = 1, kRefused = 2, kNoReport = 3 };

// Large records live here rather than on the stack.
kit::Manifest g_manifest;
kit::Capture g_capture;
char g_manifestText[kManifestSize];
kit::FixedText<8192> g_part;

struct Totals {
  DWORD programs = 0, passed = 0, failed = 0, ended = 0, skipped = 0, skippedMsvcrt = 0, notRun = 0;
  // GoogleTest's skipped tests, and the programs that had some.
  DWORD skippedTests = 0, programsWithSkips = 0;
};

struct Settings {
  bool last = false;
  DWORD limitSeconds = kDefaultLimitSeconds;
};

// The report: written in parts, each flushed at once.
class Report {
 public:
  bool Open(const char* path) {
    file_.reset(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    return file_.valid();
  }
  void Write(const char* text, DWORD length) {
    DWORD written = 0;
    if (length > 0) WriteFile(file_.get(), text, length, &written, nullptr);
  }
  // Writes the part and empties it.
  void Flush(Text& part) {
    Write(part.c_str(), part.length());
    FlushFileBuffers(file_.get());
    part.Clear();
  }
  void Close() { file_.reset(); }

 private:
  suite::FileHandle file_;
};

// The folder of this program, with its trailing backslash.
bool OwnFolder(Text& out) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return false;
  DWORD cut = 0;
  for (DWORD i = 0; i < length; ++i) {
    // A trail byte of a double-byte code page may look like a backslash.
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < length) {
      ++i;
      continue;
    }
    if (path[i] == '\\') cut = i + 1;
  }
  out.Add(path, cut);
  return cut > 0;
}

// Reads the switches; false (with the reason in problem) on one not known.
bool ReadSwitches(const char* line, Settings& settings, Text& problem) {
  while (*line != '\0') {
    while (*line == ' ' || *line == '\t') ++line;
    if (*line == '\0') break;
    char word[32];
    DWORD n = 0;
    const char* start = line;
    while (*line != '\0' && *line != ' ' && *line != '\t') {
      if (n + 1 < sizeof word) word[n++] = *line;
      ++line;
    }
    word[n] = '\0';
    const bool isSwitch = word[0] == '/' || word[0] == '-';
    if (isSwitch && lstrcmpiA(word + 1, "last") == 0) {
      settings.last = true;
      continue;
    }
    if (isSwitch && n > 7 && word[6] == ':') {
      word[6] = '\0';
      if (lstrcmpiA(word + 1, "limit") == 0) {
        DWORD value = 0;
        const char* digit = word + 7;
        while (*digit >= '0' && *digit <= '9' && value < 100000) value = value * 10 + static_cast<DWORD>(*digit++ - '0');
        if (*digit == '\0' && value > 0 && value < 100000) {
          settings.limitSeconds = value;
          continue;
        }
      }
    }
    problem.Add("unknown switch ").Add(start, static_cast<DWORD>(line - start));
    problem.Add(" (known: /last, /limit:SECONDS)");
    return false;
  }
  return true;
}

bool ReadManifest(const char* path, Text& problem) {
  suite::FileHandle file(
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    problem.Format("cannot open %s (error %lu): the kit's files belong together in one folder", path,
                   GetLastError());
    return false;
  }
  DWORD got = 0;
  if (!ReadFile(file.get(), g_manifestText, sizeof g_manifestText, &got, nullptr) || got == sizeof g_manifestText) {
    problem.Format("cannot read %s, or it is larger than %lu bytes", path, kManifestSize);
    return false;
  }
  if (!kit::ParseManifest(g_manifestText, got, g_manifest)) {
    problem.Format("%s line %lu is not understood", path, g_manifest.badLine);
    return false;
  }
  return true;
}

// Adds the captured output, each line behind "| ", with CR LF line ends.
void AddOutput(Report& report, Text& part) {
  part.Format("output: %lu bytes", g_capture.total);
  if (g_capture.Dropped() > 0) part.Format(", %lu left out in the middle", g_capture.Dropped());
  part.Add("\r\n");
  bool lineStart = true;
  auto put = [&](const char* bytes, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
      if (part.length() + 8 > 8000) report.Flush(part);
      const char c = bytes[i];
      if (lineStart) {
        part.Add("| ");
        lineStart = false;
      }
      if (c == '\r') continue;
      if (c == '\n') {
        part.Add("\r\n");
        lineStart = true;
      } else {
        // No NUL or other control byte gets into the text file.
        const char shown = (static_cast<unsigned char>(c) < ' ' && c != '\t') ? '.' : c;
        part.Add(&shown, 1);
      }
    }
  };
  put(g_capture.head, g_capture.headLength);
  if (g_capture.tailWritten > 0) {
    if (g_capture.Dropped() > 0) {
      if (!lineStart) part.Add("\r\n");
      part.Format("| [... %lu bytes left out ...]\r\n", g_capture.Dropped());
      lineStart = true;
      const DWORD at = g_capture.tailWritten % kit::kCaptureHalf;
      put(g_capture.tail + at, kit::kCaptureHalf - at);
      put(g_capture.tail, at);
    } else {
      put(g_capture.tail, g_capture.tailWritten);
    }
  }
  if (!lineStart) part.Add("\r\n");
}

// The number after the last mark in bytes; 0 when there is none.
DWORD LastNumberAfter(const char* mark, const char* bytes, DWORD count) {
  DWORD markLength = 0;
  while (mark[markLength] != '\0') ++markLength;
  DWORD number = 0;
  for (DWORD at = 0; at + markLength < count; ++at) {
    DWORD i = 0;
    while (i < markLength && bytes[at + i] == mark[i]) ++i;
    if (i < markLength || bytes[at + i] < '0' || bytes[at + i] > '9') continue;
    DWORD value = 0;
    for (DWORD d = at + i; d < count && bytes[d] >= '0' && bytes[d] <= '9' && value < 100000000; ++d) {
      value = value * 10 + static_cast<DWORD>(bytes[d] - '0');
    }
    number = value;
  }
  return number;
}

// The number after the last mark in the captured output. Such lines are at
// the end: in the tail once the output was longer than the head, where the
// ring is put in order first.
DWORD LastNumberInOutput(const char* mark) {
  if (g_capture.tailWritten == 0) return LastNumberAfter(mark, g_capture.head, g_capture.headLength);
  if (g_capture.Dropped() == 0) return LastNumberAfter(mark, g_capture.tail, g_capture.tailWritten);
  static char ordered[kit::kCaptureHalf];
  const DWORD at = g_capture.tailWritten % kit::kCaptureHalf;
  for (DWORD i = 0; i < kit::kCaptureHalf; ++i) ordered[i] = g_capture.tail[(at + i) % kit::kCaptureHalf];
  return LastNumberAfter(mark, ordered, kit::kCaptureHalf);
}

// The line of the test programs' illegal-instruction filter at exit,
// "[ CARRIED OUT ] N instructions that this processor lacks": how many
// instructions of the Pentium Pro it carried out for the program (none, and
// no line, where the processor has them).
void AddCarriedOut(Text& part) {
  part.Format("carried out for the processor: %lu instructions\r\n", LastNumberInOutput("[ CARRIED OUT ] "));
}

// Runs one program and writes its part of the report.
void RunOne(const kit::Program& program, const char* folder, const Settings& settings, bool keepSuiteKey,
            Report& report, Totals& totals) {
  kit::FixedText<MAX_PATH + kit::kNameSize> path;
  path.Add(folder).Add(program.file);
  const kit::Run run = kit::RunProgram(path.c_str(), folder, settings.limitSeconds * 1000, g_capture);

  kit::FixedText<300> trouble;
  const kit::Leftover left = kit::RemoveSuiteKeyContents(keepSuiteKey, trouble);
  const bool leftData = left.values > 0;

  const char* result = "passed";
  if (run.outcome == kit::Outcome::kEnded) {
    result = "ended";
    ++totals.ended;
  } else if (run.outcome == kit::Outcome::kNotStarted || run.exitCode != 0 || leftData) {
    result = "failed";
    ++totals.failed;
  } else {
    ++totals.passed;
  }
  g_part.Format("result: %s\r\n", result);
  if (run.outcome == kit::Outcome::kNotStarted) {
    g_part.Format("exit code: none, the program did not start (error %lu)\r\n", run.startError);
  } else if (run.outcome == kit::Outcome::kEnded) {
    g_part.Format("exit code: none, ended by the runner after %lu s\r\n", settings.limitSeconds);
  } else {
    g_part.Format("exit code: %lu (0x%08lX)\r\n", run.exitCode, run.exitCode);
  }
  g_part.Format("time: %lu.%03lu s\r\n", run.milliseconds / 1000, run.milliseconds % 1000);
  if (left.values > 0 || left.keys > 0) {
    g_part.Format("left behind: %lu values in %lu keys below HKLM\\Software\\Haldrun, removed\r\n", left.values,
                  left.keys);
  }
  if (trouble.length() > 0) g_part.Add("clean-up: ").Add(trouble.c_str()).Add("\r\n");
  // GoogleTest's closing "[  SKIPPED ] N tests, listed below:". A test
  // skips where the machine lacks what it needs, and says why in its output.
  const DWORD skipped = LastNumberInOutput("[  SKIPPED ] ");
  AddCarriedOut(g_part);
  if (skipped > 0) {
    g_part.Format("skipped tests: %lu (the output says why)\r\n", skipped);
    totals.skippedTests += skipped;
    ++totals.programsWithSkips;
  }
  AddOutput(report, g_part);
  report.Flush(g_part);
}

// Says in the report's head whether the processor has CMOV, from the
// probe's exit: 0 when it ran its CMOV, the illegal-instruction code when
// the processor has none. Anything else (no probe, or it crashed otherwise)
// leaves it unknown. Every program runs either way.
void ProbeCmov(const char* folder, Text& head) {
  kit::FixedText<MAX_PATH + 16> path;
  path.Add(folder).Add(kProbeName);
  const kit::Run run = kit::RunProgram(path.c_str(), folder, kProbeLimitMs, g_capture);
  if (run.outcome == kit::Outcome::kExited && run.exitCode == 0) {
    head.Add("CMOV: yes (the processor ran the probe's CMOV)\r\n");
    return;
  }
  if (run.outcome == kit::Outcome::kExited && run.exitCode == EXCEPTION_ILLEGAL_INSTRUCTION) {
    head.Add("CMOV: no (the probe's CMOV is an illegal instruction here): the test programs carry out the "
             "Pentium Pro's instructions themselves\r\n");
    return;
  }
  head.Add("CMOV: unknown (");
  if (run.outcome == kit::Outcome::kNotStarted) {
    head.Format("%s did not start, error %lu", kProbeName, run.startError);
  } else if (run.outcome == kit::Outcome::kEnded) {
    head.Format("%s did not end in %lu s", kProbeName, kProbeLimitMs / 1000);
  } else {
    head.Format("%s ended with 0x%08lX", kProbeName, run.exitCode);
  }
  head.Add("): every program runs\r\n");
}

// Whether msvcrt.dll loads here: Windows 95 has it only once an application
// or Internet Explorer brought it. Loaded and freed again at once. The kit
// test's stand-in runner asks for a DLL that no machine has instead, as a
// Windows 95 without msvcrt.dll answers (under Wine, msvcrt.dll is always
// there: the system's own DLLs load it).
#ifndef KIT_C_RUNTIME_DLL
#define KIT_C_RUNTIME_DLL "msvcrt.dll"
#endif

bool CRuntimeLoads(Text& head) {
  const suite::LibraryModule runtime(LoadLibraryA(KIT_C_RUNTIME_DLL));
  if (runtime) {
    head.Add("C runtime: msvcrt.dll loads\r\n");
    return true;
  }
  head.Format("C runtime: msvcrt.dll cannot be loaded (error %lu): the programs that need it are skipped\r\n",
              GetLastError());
  return false;
}

void AddTotals(const Totals& totals, Text& part) {
  part.Format(
      "totals: %lu programs: %lu passed, %lu failed, %lu ended, %lu skipped-not-for-this-release, "
      "%lu skipped-needs-msvcrt, %lu not-run-needs-switch\r\n",
      totals.programs, totals.passed, totals.failed, totals.ended, totals.skipped, totals.skippedMsvcrt,
      totals.notRun);
  if (totals.skippedTests > 0) {
    part.Format("skipped tests: %lu, in %lu programs\r\n", totals.skippedTests, totals.programsWithSkips);
  }
  part.Format("verdict: %s\r\n", totals.failed + totals.ended == 0 ? "every program that ran passed"
                                                                     : "some programs failed or were ended");
}

int Main(const char* arguments) {
  // A program that crashes ends without a dialog that would wait for
  // somebody; the test programs inherit the setting.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

  kit::FixedText<MAX_PATH> folder;
  if (!OwnFolder(folder)) return kNoReport;
  // The start after the restart appends to the report that is there.
  if (kit::IsAfterRestartStart(arguments)) {
    return kit::AfterRestart(arguments, folder.c_str(), kReportName, kManifestName);
  }
  kit::FixedText<MAX_PATH + 16> path;
  path.Add(folder.c_str()).Add(kReportName);
  Report report;
  if (!report.Open(path.c_str())) return kNoReport;

  Settings settings;
  kit::FixedText<400> problem;
  const bool switchesRead = ReadSwitches(arguments, settings, problem);
  path.Clear();
  path.Add(folder.c_str()).Add(kManifestName);
  const bool manifestRead = switchesRead && ReadManifest(path.c_str(), problem);

  g_part.Add("Haldrun suite test kit: report\r\n");
  g_part.Add("kit: ").Add(manifestRead && g_manifest.kit[0] != '\0' ? g_manifest.kit : "unknown").Add("\r\n");
  kit::AddRunLine(g_part);
  kit::DescribeMachine(g_part);
  SYSTEMTIME now;
  GetLocalTime(&now);
  g_part.Format("started: %04u-%02u-%02u %02u:%02u:%02u local time\r\n", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
  g_part.Format("folder: %s\r\n", folder.c_str());
  g_part.Format("switches: %s\r\n", arguments[0] != '\0' ? arguments : "none");
  g_part.Format("time limit: %lu s per program\r\n", settings.limitSeconds);

  // The suite's key must hold nothing: what a test program leaves there is
  // removed after it, and that must never be somebody's data.
  const kit::SuiteKey before = kit::SuiteKeyState();
  if (manifestRead && before == kit::SuiteKey::kHoldsData) {
    problem.Add(
        "HKLM\\Software\\Haldrun holds data (the suite is installed, or an earlier run was cut short); the "
        "tests write and remove keys there, so nothing is run. Export the key with regedit to keep it, delete "
        "it, run the kit, then import the export again.");
  }
  if (problem.length() > 0) {
    g_part.Add("\r\nrefused: ").Add(problem.c_str()).Add("\r\n");
    report.Flush(g_part);
    return kRefused;
  }
  const bool keepSuiteKey = before == kit::SuiteKey::kEmpty;
  ProbeCmov(folder.c_str(), g_part);
  const bool noRuntime = !CRuntimeLoads(g_part);
  report.Flush(g_part);

  const char* const release = kit::ReleaseName();
  Totals totals;
  DWORD lastStep = 0;
  for (DWORD i = 0; i < g_manifest.count; ++i) {
    const kit::Program& program = g_manifest.programs[i];
    const bool here = kit::ListHolds(program.releases, release);
    const bool cannot = here && program.msvcrt && noRuntime;
    if (here && !cannot && program.last && settings.last) {
      ++lastStep;
      continue;
    }
    ++totals.programs;
    g_part.Format("\r\n== %s\r\n", program.file);
    if (!here) {
      g_part.Format("result: skipped-not-for-this-release\r\nreleases: %s\r\n", program.releases);
      ++totals.skipped;
      report.Flush(g_part);
    } else if (cannot) {
      g_part.Add(
          "result: skipped-needs-msvcrt\r\nreason: msvcrt.dll cannot be loaded here; the program is built on "
          "that C runtime (an application or Internet Explorer brings it to Windows 95)\r\n");
      ++totals.skippedMsvcrt;
      report.Flush(g_part);
    } else if (program.last) {
      g_part.Add(
          "result: not-run-needs-switch\r\nnote: it ends other processes or restarts Windows; /last runs it "
          "after the totals\r\n");
      ++totals.notRun;
      report.Flush(g_part);
    } else {
      RunOne(program, folder.c_str(), settings, keepSuiteKey, report, totals);
    }
  }
  g_part.Add("\r\n");
  AddTotals(totals, g_part);
  if (lastStep > 0) {
    g_part.Format("last step: %lu more program%s below; the report is complete up to here\r\n", lastStep,
                  lastStep == 1 ? "" : "s");
  }
  report.Flush(g_part);

  if (lastStep > 0) {
    for (DWORD i = 0; i < g_manifest.count; ++i) {
      const kit::Program& program = g_manifest.programs[i];
      if (!program.last || !kit::ListHolds(program.releases, release) || (program.msvcrt && noRuntime)) continue;
      ++totals.programs;
      g_part.Format("\r\n== %s\r\nstep: last; a report that ends here was cut short by this program\r\n",
                    program.file);
      report.Flush(g_part);
      RunOne(program, folder.c_str(), settings, keepSuiteKey, report, totals);
    }
    g_part.Add("\r\n");
    AddTotals(totals, g_part);
    report.Flush(g_part);
  }
  if (settings.last) {
    report.Close();
    kit::RestartStep(folder.c_str(), kReportName, g_capture);
  }
  return totals.failed + totals.ended == 0 ? kAllPassed : kSomeFailed;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) { return Main(arguments); }
