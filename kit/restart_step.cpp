// The restart step and the start after the restart (restart_step.h).
#include "restart_step.h"

#include <tlhelp32.h>

#include "instance_guard.h"
#include "machine.h"
#include "manifest.h"
#include "restart_rules.h"
#include "suite_key.h"
#include "suitelib/ansi_text.h"
#include "suitelib/owners.h"
#include "suitelib/probes.h"

namespace kit {

namespace {

constexpr char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr char kRunOnceValue[] = "HaldrunKitAfterRestart";
constexpr char kRestarterName[] = "restarter.exe";
constexpr char kBesideName[] = "report-after-restart.txt";
constexpr char kRestartedSwitch[] = "restarted:";
constexpr char kShellWaitSwitch[] = "shellwait:";
// restarter.exe ends the shell and makes one request; a minute is plenty.
constexpr DWORD kRestarterLimitMs = 60 * 1000;
// How long the second copy waits for the shell's taskbar.
constexpr DWORD kShellWaitSeconds = 300;
// The head of a report that names its run and kit.
constexpr DWORD kHeadSize = 4096;

char g_runId[kRunIdSize];
Manifest g_kitManifest;
char g_manifestText[64 * 1024];

uint32_t SecondsNow() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return SecondsSince1980(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

// This run's id, made at the first call.
const char* RunId() {
  if (g_runId[0] == '\0') FormatRunId(SecondsNow(), GetTickCount(), g_runId);
  return g_runId;
}

bool IsLeadByte(unsigned char value) { return IsDBCSLeadByte(value) != 0; }

bool OwnPath(Text& out) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return false;
  out.Add(path, length);
  return true;
}

// Opens an existing file for writing. The runner that asked for the
// restart may still be adding its last line when the restart is quick (a
// few seconds are waited for it to let go of the file).
HANDLE OpenForWriting(const char* path) {
  for (int tries = 0;; ++tries) {
    const HANDLE file =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || tries == 50) return file;
    Sleep(200);
  }
}

// Appends text to an existing file (opened for writing, then moved to its
// end: 95 to ME have no right to open a file for appending only), flushed.
bool AppendTo(const char* path, const Text& text) {
  suite::FileHandle file(OpenForWriting(path));
  if (!file) return false;
  // A report never reaches 4 GB: the one offset that reads as a failure.
  if (SetFilePointer(file.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) return false;
  DWORD written = 0;
  const bool wrote = WriteFile(file.get(), text.c_str(), text.length(), &written, nullptr) && written == text.length();
  FlushFileBuffers(file.get());
  return wrote;
}

// ERROR_SUCCESS when removed, ERROR_FILE_NOT_FOUND when it was not there.
LONG RemoveRunOnce() {
  suite::RegKey key;
  const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_SET_VALUE, key.put());
  if (opened != ERROR_SUCCESS) return opened;
  return RegDeleteValueA(key.get(), kRunOnceValue);
}

LONG WriteRunOnce(const Text& command) {
  suite::RegKey key;
  const LONG made = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_SET_VALUE, nullptr, key.put(), nullptr);
  if (made != ERROR_SUCCESS) return made;
  return RegSetValueExA(key.get(), kRunOnceValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                        command.length() + 1);
}

bool MutexFree() {
  const suite::KernelHandle mutex(OpenMutexA(SYNCHRONIZE, FALSE, kInstanceMutexName));
  return !mutex;
}

// Whether a process of the file name explorer.exe runs (the Toolhelp
// functions are looked up: NT 4.0 has none, and the runner loads there).
bool ShellProcessRuns() {
  const HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  const auto createSnapshot = suite::LookUp<decltype(&::CreateToolhelp32Snapshot)>(kernel, "CreateToolhelp32Snapshot");
  const auto first = suite::LookUp<decltype(&::Process32First)>(kernel, "Process32First");
  const auto next = suite::LookUp<decltype(&::Process32Next)>(kernel, "Process32Next");
  if (!createSnapshot || !first || !next) return false;
  suite::ToolhelpSnapshot snapshot(createSnapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  static PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = first(snapshot.get(), &entry); more; more = next(snapshot.get(), &entry)) {
    entry.szExeFile[sizeof entry.szExeFile - 1] = '\0';
    if (lstrcmpiA(AfterLastCharacter(entry.szExeFile, '\\', IsLeadByte), "explorer.exe") == 0) return true;
    entry.dwSize = sizeof entry;
  }
  return false;
}

bool TaskbarThere() { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; }

// The text after "/NAME" or "-NAME" (any case) when the first word of
// arguments starts so; nullptr otherwise.
const char* AfterSwitch(const char* arguments, const char* name) {
  while (*arguments == ' ' || *arguments == '\t') ++arguments;
  if (*arguments != '/' && *arguments != '-') return nullptr;
  ++arguments;
  char word[16];
  const DWORD length = Text::Length(name);
  DWORD n = 0;
  while (n < length && arguments[n] != '\0') {
    word[n] = arguments[n];
    ++n;
  }
  word[n] = '\0';
  return n == length && lstrcmpiA(word, name) == 0 ? arguments + length : nullptr;
}

// The value of the line that starts with name in text (up to its CR or LF),
// into out; false when no line starts so.
bool LineValue(const char* text, const char* name, Text& out) {
  const DWORD length = Text::Length(name);
  for (const char* line = text; *line != '\0';) {
    DWORD i = 0;
    while (i < length && line[i] == name[i]) ++i;
    if (i == length) {
      const char* end = line + length;
      while (*end != '\0' && *end != '\r' && *end != '\n') ++end;
      out.Add(line + length, static_cast<DWORD>(end - line - length));
      return true;
    }
    while (*line != '\0' && *line != '\n') ++line;
    if (*line == '\n') ++line;
  }
  return false;
}

// The kit line of the manifest beside the runner ("unknown" without one).
const char* KitLine(const char* folder, const char* manifestName) {
  FixedText<MAX_PATH + 16> path;
  path.Add(folder).Add(manifestName);
  suite::FileHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD got = 0;
  if (!file || !ReadFile(file.get(), g_manifestText, sizeof g_manifestText, &got, nullptr)) return "unknown";
  ParseManifest(g_manifestText, got, g_kitManifest);
  return g_kitManifest.kit[0] != '\0' ? g_kitManifest.kit : "unknown";
}

// Why the report at path cannot take the findings of the run id of the kit;
// empty when it can.
void ReportProblem(const char* path, const char* id, const char* kit, Text& problem) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    problem.Format("report.txt is gone (error %lu)", GetLastError());
    return;
  }
  suite::FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  static char head[kHeadSize + 1];
  DWORD got = 0;
  if (!file || !ReadFile(file.get(), head, kHeadSize, &got, nullptr)) {
    problem.Format("report.txt cannot be read (error %lu)", GetLastError());
    return;
  }
  file.reset();
  head[got] = '\0';
  FixedText<300> found;
  if (!LineValue(head, "run: ", found)) {
    problem.Add("report.txt has no run line: it is another kit's, or the head of another program");
    return;
  }
  if (lstrcmpiA(found.c_str(), id) != 0) {
    problem.Format("report.txt is of another run (run: %s, this start's is %s)", found.c_str(), id);
    return;
  }
  found.Clear();
  if (!LineValue(head, "kit: ", found) || lstrcmpiA(found.c_str(), kit) != 0) {
    problem.Format("report.txt is of another kit (kit: %s, this folder's is %s)", found.c_str(), kit);
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    problem.Add("report.txt is read-only");
    return;
  }
  suite::FileHandle writable(OpenForWriting(path));
  if (!writable) problem.Format("report.txt cannot be written (error %lu)", GetLastError());
}

// Where the findings go: the report, or (with the reason) the file beside
// it. fresh: the first start, which makes the file beside the report anew.
// False when neither can be written; target then holds nothing.
bool ChooseTarget(const char* folder, const char* reportName, const char* id, bool idRead, const char* kit,
                  bool fresh, Text& target) {
  FixedText<MAX_PATH + 32> report;
  report.Add(folder).Add(reportName);
  FixedText<400> problem;
  if (!idRead) {
    problem.Add("the switch's run id is not understood, so report.txt cannot be told to be this run's");
  } else {
    ReportProblem(report.c_str(), id, kit, problem);
  }
  if (problem.length() == 0) {
    target.Add(report.c_str());
    return true;
  }
  target.Add(folder).Add(kBesideName);
  if (!fresh && GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  suite::FileHandle file(CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    target.Clear();
    return false;
  }
  FixedText<800> head;
  head.Add("Haldrun suite test kit: after the restart\r\n");
  head.Add("kit: ").Add(kit).Add("\r\nrun: ").Add(idRead ? id : "not understood").Add("\r\n");
  head.Add("report.txt not used: ").Add(problem.c_str()).Add("\r\n");
  DWORD written = 0;
  WriteFile(file.get(), head.c_str(), head.length(), &written, nullptr);
  return written == head.length();
}

void AddVerdict(DWORD failed, Text& part) {
  if (failed == 0) {
    part.Add("after restart: every check passed\r\n");
  } else {
    part.Format("after restart: %lu check%s failed\r\n", failed, failed == 1 ? "" : "s");
  }
}

// The second copy: waits for the shell's taskbar.
int WaitForShell(DWORD failed, const char* target) {
  DWORD waited = 0;
  while (!(TaskbarThere() && ShellProcessRuns()) && waited < kShellWaitSeconds) {
    Sleep(1000);
    ++waited;
  }
  FixedText<400> part;
  if (TaskbarThere() && ShellProcessRuns()) {
    part.Format("shell: back after %lu s (explorer.exe runs and the taskbar is there)\r\n", waited);
  } else {
    part.Format("shell: not back after %lu s (explorer.exe %s, taskbar %s)\r\n", waited,
                ShellProcessRuns() ? "runs" : "does not run", TaskbarThere() ? "there" : "not there");
    ++failed;
  }
  AddVerdict(failed, part);
  if (!AppendTo(target, part)) return 3;
  return failed == 0 ? 0 : 1;
}

// Starts the second copy; false (error in startError) when it does not start.
bool StartShellWait(const char* id, DWORD failed, DWORD& startError) {
  FixedText<MAX_PATH + 64> command;
  FixedText<MAX_PATH> path;
  if (!OwnPath(path)) {
    startError = GetLastError();
    return false;
  }
  command.Add("\"").Add(path.c_str()).Add("\" /").Add(kShellWaitSwitch).Add(id).Format(",%lu", failed);
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  // CreateProcessA may write into its command line.
  static char line[MAX_PATH + 64];
  DWORD n = 0;
  for (; n + 1 < sizeof line && n < command.length(); ++n) line[n] = command.c_str()[n];
  line[n] = '\0';
  if (!CreateProcessA(path.c_str(), line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    startError = GetLastError();
    return false;
  }
  suite::ProcessOf(process);
  return true;
}

}  // namespace

void AddRunLine(Text& part) { part.Add("run: ").Add(RunId()).Add("\r\n"); }

bool IsAfterRestartStart(const char* arguments) {
  return AfterSwitch(arguments, kRestartedSwitch) != nullptr || AfterSwitch(arguments, kShellWaitSwitch) != nullptr;
}

int AfterRestart(const char* arguments, const char* folder, const char* reportName, const char* manifestName) {
  const char* waitValue = AfterSwitch(arguments, kShellWaitSwitch);
  const bool first = waitValue == nullptr;
  const char* value = first ? AfterSwitch(arguments, kRestartedSwitch) : waitValue;
  // The entry goes first: whatever happens below, it does not come back.
  const LONG removed = first ? RemoveRunOnce() : ERROR_SUCCESS;

  uint32_t startSeconds = 0;
  const bool idRead = ParseRunId(value, startSeconds);
  char id[kRunIdSize];
  DWORD i = 0;
  for (; idRead && i < kRunIdSize - 1; ++i) id[i] = value[i];
  id[i] = '\0';
  const char* kit = KitLine(folder, manifestName);
  FixedText<MAX_PATH + 32> target;
  if (!ChooseTarget(folder, reportName, id, idRead, kit, first, target)) return 3;

  if (!first) {
    DWORD failed = 0;
    const char* count = value + kRunIdSize - 1;
    if (idRead && *count == ',') {
      for (++count; *count >= '0' && *count <= '9' && failed < 1000; ++count) {
        failed = failed * 10 + static_cast<DWORD>(*count - '0');
      }
    }
    return WaitForShell(failed, target.c_str());
  }

  DWORD failed = 0;
  FixedText<2400> part;
  SYSTEMTIME local;
  GetLocalTime(&local);
  part.Add("\r\n");
  part.Format("after restart: runtests.exe %s, started %04u-%02u-%02u %02u:%02u:%02u local time\r\n", arguments,
              local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
  if (removed == ERROR_SUCCESS) {
    part.Format("after restart: RunOnce entry %s removed\r\n", kRunOnceValue);
  } else if (removed == ERROR_FILE_NOT_FOUND) {
    part.Format("after restart: RunOnce entry %s gone already (Windows removes it as it starts it)\r\n",
                kRunOnceValue);
  } else {
    part.Format("after restart: RunOnce entry %s could not be removed (error %ld): remove it with regedit\r\n",
                kRunOnceValue, removed);
    ++failed;
  }

  const uint32_t now = SecondsNow();
  const DWORD up = GetTickCount();
  const Restarted restarted = idRead ? RestartedSince(startSeconds, now, up) : Restarted::kUnknown;
  if (restarted == Restarted::kYes) {
    part.Format("restarted: yes (Windows has run %lu s, less than the %lu s since the run began)\r\n", up / 1000,
                now - startSeconds);
  } else {
    ++failed;
    if (restarted == Restarted::kNo) {
      part.Format("restarted: no (Windows has run %lu s, as long as or longer than the %lu s since the run began)",
                  up / 1000, now - startSeconds);
    } else if (!idRead) {
      part.Add("restarted: unknown (the run id, which holds the run's start, is not understood)");
    } else {
      part.Format("restarted: unknown (the clock says %lu s since 1980, the run began at %lu: the clock was set "
                  "back, or the run began too long ago for the tick count to tell)",
                  now, startSeconds);
    }
    if (OnWine()) {
      part.Add("; under Wine the tick count is the host's time since its boot, which a restart of Wine does not "
               "reset");
    }
    part.Add("\r\n");
  }
  if (MutexFree()) {
    part.Format("mutex %s: free\r\n", kInstanceMutexName);
  } else {
    part.Format("mutex %s: held by a process\r\n", kInstanceMutexName);
    ++failed;
  }
  if (SuiteKeyState() == SuiteKey::kHoldsData) {
    part.Add("HKLM\\Software\\Haldrun: holds data (left as it is)\r\n");
    ++failed;
  } else {
    part.Add("HKLM\\Software\\Haldrun: nothing below it\r\n");
  }

  bool done = true;
  if (TaskbarThere() && ShellProcessRuns()) {
    part.Add("shell: back (explorer.exe runs and the taskbar is there)\r\n");
  } else {
    DWORD startError = 0;
    if (idRead && StartShellWait(id, failed, startError)) {
      part.Format("shell: not back yet (explorer.exe %s, taskbar %s); a second runtests.exe waits for it up to %lu "
                  "s and adds the line below\r\n",
                  ShellProcessRuns() ? "runs" : "does not run", TaskbarThere() ? "there" : "not there",
                  kShellWaitSeconds);
      done = false;
    } else {
      part.Format("shell: not back (explorer.exe %s, taskbar %s), and the wait for it could not start (error %lu)\r\n",
                  ShellProcessRuns() ? "runs" : "does not run", TaskbarThere() ? "there" : "not there", startError);
      ++failed;
    }
  }
  if (done) AddVerdict(failed, part);
  if (!AppendTo(target.c_str(), part)) return 3;
  return failed == 0 ? 0 : 1;
}

void RestartStep(const char* folder, const char* reportName, Capture& capture) {
  FixedText<MAX_PATH + 32> report;
  report.Add(folder).Add(reportName);
  FixedText<1600> part;
  part.Add("\r\n");
  ReleaseText known;
  ThisRelease(known);
  const char* const release = known.release ? known.release->name : "other";
  if (lstrcmpiA(release, "win98") != 0 && lstrcmpiA(release, "winme") != 0) {
    part.Format("restart step: not run on %s: restarter.exe ends the shell and asks for a restart on Windows 98 and "
                "ME only, and does nothing here (e2e_restarter.exe tested that)\r\n",
                release);
    AppendTo(report.c_str(), part);
    return;
  }
  FixedText<MAX_PATH + 32> restarter;
  restarter.Add(folder).Add(kRestarterName);
  FixedText<MAX_PATH> own;
  LONG wrote = ERROR_SUCCESS;
  if (GetFileAttributesA(restarter.c_str()) == INVALID_FILE_ATTRIBUTES) {
    part.Format("restart step: not run: %s is not in the kit's folder (error %lu)\r\n", kRestarterName,
                GetLastError());
  } else if (!MutexFree()) {
    part.Format("restart step: not run: a process holds restarter's mutex %s, so restarter.exe would end at once "
                "without acting\r\n",
                kInstanceMutexName);
  } else if (!OwnPath(own)) {
    part.Add("restart step: not run: the runner's own path is not known, so no RunOnce entry can start it\r\n");
  } else {
    FixedText<MAX_PATH + 40> entry;
    entry.Add("\"").Add(own.c_str()).Add("\" /").Add(kRestartedSwitch).Add(RunId());
    wrote = WriteRunOnce(entry);
    if (wrote != ERROR_SUCCESS) {
      part.Format("restart step: not run: the RunOnce entry could not be written (error %ld), so nothing would "
                  "report after the restart\r\n",
                  wrote);
    } else {
      SYSTEMTIME local;
      GetLocalTime(&local);
      part.Format("restart step: %s, started at %02u:%02u:%02u local time, ends every explorer.exe and asks Windows "
                  "to restart\r\n",
                  kRestarterName, local.wHour, local.wMinute, local.wSecond);
      part.Format("restart step: RunOnce entry HKLM\\%s value %s = %s; that start adds its findings below (or, "
                  "where this report cannot take them, to %s)\r\n",
                  kRunOnceKey, kRunOnceValue, entry.c_str(), kBesideName);
      if (!AppendTo(report.c_str(), part)) {
        // Nothing would tell what came after: no restart without the report.
        RemoveRunOnce();
        return;
      }
      part.Clear();
      const Run run = RunProgram(restarter.c_str(), folder, kRestarterLimitMs, capture);
      if (run.outcome == Outcome::kNotStarted) {
        part.Format("restart step: %s did not start (error %lu); the RunOnce entry is removed again\r\n",
                    kRestarterName, run.startError);
        RemoveRunOnce();
      } else if (run.outcome == Outcome::kEnded) {
        part.Format("restart step: %s did not end in %lu s and was ended\r\n", kRestarterName,
                    kRestarterLimitMs / 1000);
      } else {
        part.Format("restart step: %s ended with exit code %lu after %lu.%03lu s; Windows restarts now\r\n",
                    kRestarterName, run.exitCode, run.milliseconds / 1000, run.milliseconds % 1000);
      }
    }
  }
  AppendTo(report.c_str(), part);
}

}  // namespace kit
