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
// only output. The one exception: when it cannot write the report (a
// read-only folder, or a second runner holding report.txt), it says so
// once in a message box, which waits for its OK, since nothing else could.
//
// At its start it clears the read-only attribute of the files in its folder
// (a kit copied from a CD) and removes the scratch folders that test
// programs of an earlier, cut-off run left in the temporary folder's
// HaldrunKitScratch, naming them in the report.
//
// Switches (either / or - in front, any case):
//   /last       also runs the programs of kind last, after the report's
//               totals, as the last step (they end processes other than
//               their own, or ask Windows to restart)
//   /limit:N    N seconds a program may run before it is ended (default 300)
// On Windows 98 and ME /last ends with the restart step (restart_step.h),
// which starts the runner once more after the restart, with /restarted.
//
// Exit code: 0 when every program that ran passed and one did, 1 when one
// failed or was ended or nothing was tested, 2 when the runner refused to
// start (the report says why: a switch or manifest line not understood, a
// manifest with no program for this release, a Windows that is none of the
// kit's six, data in the suite's key), 3 when no report could be written.
#include <windows.h>

#include "machine.h"
#include "manifest.h"
#include "restart_step.h"
#include "results.h"
#include "run_program.h"
#include "suite_key.h"
#include "suitelib/owners.h"
#include "text.h"

namespace {

using kit::Text;

constexpr char kManifestName[] = "manifest.txt";
constexpr char kReportName[] = "report.txt";
constexpr char kProbeName[] = "cmovprobe.exe";
constexpr char kScratchName[] = "HaldrunKitScratch";
constexpr char kTitle[] = "Haldrun suite test kit";
// The probe starts and ends at once; a processor that takes longer is not
// answering.
constexpr DWORD kProbeLimitMs = 60 * 1000;
// Read at most this much of the manifest.
constexpr DWORD kManifestSize = 64 * 1024;

// Large records live here rather than on the stack.
kit::Manifest g_manifest;
kit::Capture g_capture;
char g_ordered[2 * kit::kCaptureHalf + 1];
char g_manifestText[kManifestSize];
kit::FixedText<8192> g_part;
kit::FixedText<6000> g_problem;

// The report: written in parts, each flushed at once. A part that could not
// be written is remembered: the runner then says so at its end.
class Report {
 public:
  bool Open(const char* path) {
    file_.reset(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!file_.valid()) error_ = GetLastError();
    return file_.valid();
  }
  // Writes the part and empties it.
  void Flush(Text& part) {
    DWORD written = 0;
    if (part.length() > 0 &&
        (!WriteFile(file_.get(), part.c_str(), part.length(), &written, nullptr) || written != part.length()) &&
        error_ == 0) {
      error_ = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    }
    FlushFileBuffers(file_.get());
    part.Clear();
  }
  void Close() { file_.reset(); }
  DWORD error() const { return error_; }

 private:
  suite::FileHandle file_;
  DWORD error_ = 0;
};

// The one message the runner shows: that it could not write its report.
int NoReport(const char* path, DWORD error) {
  kit::FixedText<MAX_PATH + 600> text;
  text.Format("The test kit could not write its report,\r\n%s (error %lu).\r\n\r\n", path, error);
  text.Add(
      "The kit's folder must be writable (a folder on a CD is not: copy the whole folder to the hard disk), "
      "and only one runtests.exe may run in it at a time. Nothing more was done.");
  MessageBoxA(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONSTOP | MB_SETFOREGROUND | MB_TASKMODAL);
  return kit::kExitNoReport;
}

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

using suite::FindHandle;

bool IsDots(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

// Clears the read-only attribute of every file of the folder (with its
// trailing backslash); how many had it.
DWORD ClearReadOnly(const char* folder) {
  kit::FixedText<MAX_PATH + 4> pattern;
  pattern.Add(folder).Add("*");
  WIN32_FIND_DATAA found;
  FindHandle find(FindFirstFileA(pattern.c_str(), &found));
  if (!find.valid()) return 0;
  DWORD cleared = 0;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0 ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
    kit::FixedText<MAX_PATH * 2> path;
    path.Add(folder).Add(found.cFileName);
    if (SetFileAttributesA(path.c_str(), found.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
      ++cleared;
    }
  } while (FindNextFileA(find.get(), &found));
  return cleared;
}

// Removes a folder with everything in it, read-only files too; false when
// something stayed.
bool RemoveTree(const char* folder, int depth) {
  kit::FixedText<MAX_PATH + 4> pattern;
  pattern.Add(folder).Add("\\*");
  bool all = true;
  WIN32_FIND_DATAA found;
  FindHandle find(FindFirstFileA(pattern.c_str(), &found));
  if (find.valid()) {
    do {
      if (IsDots(found.cFileName)) continue;
      kit::FixedText<MAX_PATH * 2> path;
      path.Add(folder).Add("\\").Add(found.cFileName);
      if (path.length() >= MAX_PATH) {
        all = false;
        continue;
      }
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        if (depth >= 16 || !RemoveTree(path.c_str(), depth + 1)) all = false;
      } else if (!DeleteFileA(path.c_str())) {
        all = false;
      }
    } while (FindNextFileA(find.get(), &found));
  }
  find.reset();
  return RemoveDirectoryA(folder) && all;
}

// Whether the folder's name is a process id and no such process runs.
bool OfAnEndedProcess(const char* name) {
  // Up to ten digits: the 95/98/ME releases' process ids use all 32 bits.
  DWORD id = 0;
  DWORD n = 0;
  for (; name[n] >= '0' && name[n] <= '9'; ++n) {
    const DWORD digit = static_cast<DWORD>(name[n] - '0');
    if (id > (0xFFFFFFFFu - digit) / 10) return false;
    id = id * 10 + digit;
  }
  if (n == 0 || name[n] != '\0' || id == GetCurrentProcessId()) return false;
  suite::KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
  return !process.valid() || WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

// Removes what test programs of an earlier run that was cut off left in
// the temporary folder's HaldrunKitScratch (one folder per process that
// is no longer running), and names it in head.
void RemoveStaleScratch(Text& head) {
  char temp[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof temp, temp);
  if (length == 0 || length >= sizeof temp) return;
  kit::FixedText<MAX_PATH + 32> parent;
  parent.Add(temp, length);
  if (length > 0 && temp[length - 1] != '\\') parent.Add("\\");
  parent.Add(kScratchName);
  kit::FixedText<MAX_PATH + 40> pattern;
  pattern.Add(parent.c_str()).Add("\\*");
  WIN32_FIND_DATAA found;
  FindHandle find(FindFirstFileA(pattern.c_str(), &found));
  if (!find.valid()) return;
  DWORD named = 0;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || IsDots(found.cFileName) ||
        !OfAnEndedProcess(found.cFileName)) {
      continue;
    }
    kit::FixedText<MAX_PATH * 2> path;
    path.Add(parent.c_str()).Add("\\").Add(found.cFileName);
    const bool removed = RemoveTree(path.c_str(), 0);
    if (named++ == 0) head.Add("left by an earlier run that was cut off:\r\n");
    head.Format("  %s\\ (a test program's scratch folder), %s\r\n", path.c_str(),
                removed ? "removed" : "could not be removed wholly");
  } while (FindNextFileA(find.get(), &found));
  find.reset();
  // The folder above goes once no other program has its own there.
  RemoveDirectoryA(parent.c_str());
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
  if (g_manifest.count == 0) {
    problem.Format("%s names no test program: the kit is not whole", path);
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
  if (g_capture.Dropped() > 0) {
    if (!lineStart) part.Add("\r\n");
    part.Format("| [... %lu bytes left out ...]\r\n", g_capture.Dropped());
    lineStart = true;
  }
  const char* pieces[2];
  uint32_t lengths[2];
  g_capture.TailPieces(&pieces[0], &lengths[0], &pieces[1], &lengths[1]);
  put(pieces[0], lengths[0]);
  put(pieces[1], lengths[1]);
  if (!lineStart) part.Add("\r\n");
}

// Runs one program and writes its part of the report.
void RunOne(const kit::Program& program, const char* folder, const kit::Settings& settings, bool keepSuiteKey,
            Report& report, kit::Totals& totals) {
  kit::FixedText<MAX_PATH + kit::kNameSize> path;
  path.Add(folder).Add(program.file);
  const kit::Run run = kit::RunProgram(path.c_str(), folder, settings.limitSeconds * 1000, g_capture);
  const kit::Leftover left = kit::RemoveSuiteKeyContents(keepSuiteKey);

  // The summary is at the end: in the tail once the output was longer than
  // the head.
  kit::TestCounts counts;
  kit::CountTests(g_ordered, g_capture.Ordered(g_ordered), counts);
  const kit::Result result = kit::ResultOf(run.outcome, run.exitCode, kit::LeftSomething(left), counts);
  kit::Count(totals, result, counts.SkippedTests());

  g_part.Format("result: %s\r\n", kit::ResultName(result));
  if (result == kit::Result::kSkipped) {
    g_part.Format("reason: no test ran here: %s\r\n",
                  counts.reason[0] != '\0' ? counts.reason : "the output names none that ran");
  }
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
  if (left.stayed > 0) {
    g_part.Format("stayed: %lu below HKLM\\Software\\Haldrun could not be read or removed, first %s\r\n",
                  left.stayed, left.firstStayed);
  }
  g_part.Format("carried out for the processor: %lu instructions\r\n", counts.carriedOut);
  if (counts.SkippedTests() > 0) {
    g_part.Format("skipped tests: %lu (the output says why)\r\n", counts.SkippedTests());
  }
  AddOutput(report, g_part);
  report.Flush(g_part);
}

// Says in the report's head whether the processor has CMOV, from the
// probe's run (kit::CmovFrom). Every program runs either way: the test
// programs carry out the Pentium Pro's instructions themselves.
kit::Cmov ProbeCmov(const char* folder, Text& head) {
  kit::FixedText<MAX_PATH + 16> path;
  path.Add(folder).Add(kProbeName);
  const kit::Run run = kit::RunProgram(path.c_str(), folder, kProbeLimitMs, g_capture);
  const kit::Cmov cmov = kit::CmovFrom(run.outcome, run.exitCode);
  if (cmov == kit::Cmov::kYes) {
    head.Add("CMOV: yes (the processor ran the probe's CMOV)\r\n");
  } else if (cmov == kit::Cmov::kNo) {
    head.Add("CMOV: no (the probe's CMOV is an illegal instruction here): the test programs carry out the "
             "Pentium Pro's instructions themselves\r\n");
  } else {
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
  return cmov;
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

void AddTotals(const kit::Totals& totals, Text& part) {
  part.Format(
      "totals: %lu programs: %lu passed, %lu failed, %lu ended, %lu skipped, %lu skipped-not-for-this-release, "
      "%lu skipped-needs-msvcrt, %lu not-run-needs-switch\r\n",
      totals.programs, totals.passed, totals.failed, totals.ended, totals.skipped, totals.skippedRelease,
      totals.skippedMsvcrt, totals.notRun);
  if (totals.skippedTests > 0) {
    part.Format("skipped tests: %lu, in %lu programs\r\n", totals.skippedTests, totals.programsWithSkips);
  }
  part.Format("verdict: %s\r\n", kit::VerdictText(kit::VerdictOf(totals)));
}

void AddTime(const char* what, Text& part) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  part.Format("%s: %04u-%02u-%02u %02u:%02u:%02u local time\r\n", what, now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond);
}

// The report's end: the end time and the whole run's time.
void AddEnd(DWORD startTick, Text& part) {
  AddTime("ended", part);
  const DWORD seconds = (GetTickCount() - startTick) / 1000;
  part.Format("total time: %lu s (%lu:%02lu:%02lu)\r\n", seconds, seconds / 3600, seconds / 60 % 60, seconds % 60);
}

int Main(const char* arguments) {
  // A program that crashes ends without a dialog that would wait for
  // somebody; the test programs inherit the setting.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  const DWORD startTick = GetTickCount();

  kit::FixedText<MAX_PATH> folder;
  if (!OwnFolder(folder)) return NoReport("runtests.exe's folder", ERROR_BAD_PATHNAME);
  // The start after the restart appends to the report that is there.
  if (kit::IsAfterRestartStart(arguments)) {
    return kit::AfterRestart(arguments, folder.c_str(), kReportName, kManifestName);
  }
  // Copied from a CD, the kit's files are read-only: the report could not
  // be replaced, and the tests' copies of them could not be removed.
  const DWORD readOnly = ClearReadOnly(folder.c_str());
  kit::FixedText<MAX_PATH + 16> path;
  path.Add(folder.c_str()).Add(kReportName);
  Report report;
  if (!report.Open(path.c_str())) return NoReport(path.c_str(), report.error());
  kit::FixedText<MAX_PATH + 16> reportPath;
  reportPath.Add(path.c_str());

  kit::Settings settings;
  kit::Text& problem = g_problem;
  const char* bad = nullptr;
  uint32_t badLength = 0;
  const bool switchesRead = kit::ReadSwitches(arguments, settings, &bad, &badLength);
  if (!switchesRead) problem.Add("unknown switch ").Add(bad, badLength).Add(" (known: /last, /limit:SECONDS)");
  path.Clear();
  path.Add(folder.c_str()).Add(kManifestName);
  const bool manifestRead = switchesRead && ReadManifest(path.c_str(), problem);

  g_part.Add("Haldrun suite test kit: report\r\n");
  g_part.Add("kit: ").Add(manifestRead && g_manifest.kit[0] != '\0' ? g_manifest.kit : "unknown").Add("\r\n");
  kit::AddRunLine(g_part);
  kit::DescribeMachine(g_part);
  AddTime("started", g_part);
  g_part.Format("folder: %s\r\n", folder.c_str());
  if (readOnly > 0) g_part.Format("read-only files in the folder: %lu, made writable\r\n", readOnly);
  g_part.Format("switches: %s\r\n", arguments[0] != '\0' ? arguments : "none");
  g_part.Format("time limit: %lu s per program\r\n", settings.limitSeconds);
  RemoveStaleScratch(g_part);

  kit::ReleaseText release;
  kit::ThisRelease(release);
  if (problem.length() == 0 && release.release == nullptr) {
    problem.Add("this Windows is not one of the kit's releases (Windows 95, 98, ME, NT 4.0, 2000, XP): ");
    kit::DescribeVersion(problem);
    problem.Add("; no program is meant for it, so nothing is run");
  }
  const char* const releaseName = release.release ? release.release->name : "";
  if (problem.length() == 0 && kit::ProgramsFor(g_manifest, releaseName) == 0) {
    problem.Format("the manifest names no program for %s: the kit is not for this release", releaseName);
  }

  // The suite's key must hold nothing: what a test program leaves there is
  // removed after it, and that must never be somebody's data.
  const kit::SuiteKey before = kit::SuiteKeyState();
  if (problem.length() == 0 && before == kit::SuiteKey::kHoldsData) {
    problem.Add("HKLM\\Software\\Haldrun holds data, so nothing is run: the tests write and remove keys there. "
                "It holds:\r\n");
    const kit::SuiteKeyData data = kit::DescribeSuiteKeyData(problem);
    if (data == kit::SuiteKeyData::kUnreadable) {
      problem.Add(
          "The runner cannot read the key: on NT, log on as an administrator; otherwise look at the key with "
          "regedit.");
    } else if (data == kit::SuiteKeyData::kTests) {
      problem.Add(
          "These look like the tests' own data: an earlier run was cut short. Delete the key with regedit "
          "(do not import an export of it again) and run the kit.");
    } else {
      problem.Add(
          "These look like an installed suite's data. Export the key with regedit to keep it, delete it, run "
          "the kit, then import the export again (README.txt says more).");
    }
  }
  if (problem.length() > 0) {
    report.Flush(g_part);
    g_part.Add("\r\nrefused: ").Add(problem.c_str()).Add("\r\n");
    AddEnd(startTick, g_part);
    report.Flush(g_part);
    if (report.error() != 0) return NoReport(reportPath.c_str(), report.error());
    return kit::kExitRefused;
  }
  const bool keepSuiteKey = before == kit::SuiteKey::kEmpty;
  ProbeCmov(folder.c_str(), g_part);
  const bool noRuntime = !CRuntimeLoads(g_part);
  report.Flush(g_part);

  kit::Totals totals;
  DWORD lastStep = 0;
  for (DWORD i = 0; i < g_manifest.count; ++i) {
    const kit::Program& program = g_manifest.programs[i];
    const bool here = kit::ListHolds(program.releases, releaseName);
    const bool cannot = here && program.msvcrt && noRuntime;
    if (here && !cannot && program.last && settings.last) {
      ++lastStep;
      continue;
    }
    g_part.Format("\r\n== %s\r\n", program.file);
    if (!here) {
      g_part.Format("result: skipped-not-for-this-release\r\nreleases: %s\r\n", program.releases);
      ++totals.programs;
      ++totals.skippedRelease;
      report.Flush(g_part);
    } else if (cannot) {
      g_part.Add(
          "result: skipped-needs-msvcrt\r\nreason: msvcrt.dll cannot be loaded here; the program is built on "
          "that C runtime (an application or Internet Explorer brings it to Windows 95)\r\n");
      ++totals.programs;
      ++totals.skippedMsvcrt;
      report.Flush(g_part);
    } else if (program.last) {
      g_part.Add(
          "result: not-run-needs-switch\r\nnote: it ends other processes or restarts Windows; /last runs it "
          "after the totals\r\n");
      ++totals.programs;
      ++totals.notRun;
      report.Flush(g_part);
    } else {
      // The heading first: a report that ends there names the program that
      // was running when the machine stopped.
      report.Flush(g_part);
      RunOne(program, folder.c_str(), settings, keepSuiteKey, report, totals);
    }
  }
  g_part.Add("\r\n");
  AddTotals(totals, g_part);
  if (lastStep > 0) {
    g_part.Format("last step: %lu more program%s below; the report is complete up to here\r\n", lastStep,
                  lastStep == 1 ? "" : "s");
  } else {
    AddEnd(startTick, g_part);
  }
  report.Flush(g_part);

  if (lastStep > 0) {
    for (DWORD i = 0; i < g_manifest.count; ++i) {
      const kit::Program& program = g_manifest.programs[i];
      if (!program.last || !kit::ListHolds(program.releases, releaseName) || (program.msvcrt && noRuntime)) {
        continue;
      }
      g_part.Format("\r\n== %s\r\nstep: last; a report that ends here was cut short by this program\r\n",
                    program.file);
      report.Flush(g_part);
      RunOne(program, folder.c_str(), settings, keepSuiteKey, report, totals);
    }
    g_part.Add("\r\n");
    AddTotals(totals, g_part);
    AddEnd(startTick, g_part);
    report.Flush(g_part);
  }
  if (report.error() != 0) return NoReport(reportPath.c_str(), report.error());
  if (settings.last) {
    report.Close();
    kit::RestartStep(folder.c_str(), kReportName, g_capture);
  }
  return kit::ExitCodeOf(kit::VerdictOf(totals));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) { return Main(arguments); }
