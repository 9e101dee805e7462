// One test program's run. The pipe is polled (PeekNamedPipe, which the
// 95/98/ME releases provide on anonymous pipes) between short waits for the
// process, so that one thread both keeps the pipe drained (a full pipe would
// stop the program) and notices the end or the time limit at once.
#include "run_program.h"

#include "machine.h"
#include "suitelib/owners.h"

namespace kit {

namespace {

// Reads what the pipe holds now; false when the pipe has ended (every
// writer closed it and nothing is left).
bool Drain(HANDLE pipe, Capture& capture) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    static char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, chunk, available < sizeof chunk ? available : sizeof chunk, &got, nullptr) || got == 0) {
      return false;
    }
    capture.Take(chunk, got);
  }
}

}  // namespace

Run RunProgram(const char* program, const char* folder, DWORD limitMs, Capture& capture) {
  capture.Clear();
  Run run = {Outcome::kNotStarted, 0, 0, 0};

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 64 * 1024)) {
    run.startError = GetLastError();
    return run;
  }
  suite::FileHandle writer(writeEnd);
  suite::FileHandle reader(readEnd);
  // The runner's end must not be inherited: a child holding it would keep
  // the pipe open for nothing.
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), reader.get(), GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    run.startError = GetLastError();
    return run;
  }
  reader.reset(own);
  suite::FileHandle input(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      OPEN_EXISTING, 0, nullptr));

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = input.get();
  startup.hStdOutput = writer.get();
  startup.hStdError = writer.get();
  // The quoted path as the command line, so that a folder with blanks can
  // never start another program.
  char commandLine[MAX_PATH + 3];
  DWORD n = 0;
  commandLine[n++] = '"';
  for (const char* c = program; *c != '\0' && n < MAX_PATH + 1; ++c) commandLine[n++] = *c;
  commandLine[n++] = '"';
  commandLine[n] = '\0';
  // A console program (the test programs are) gets no console window: on
  // the NT releases through CREATE_NO_WINDOW, which the 95/98/ME releases
  // do not know; there its console starts hidden. Not DETACHED_PROCESS,
  // which would be cheaper under Wine (no console at all): the console
  // programs that a test starts would then each open a console window of
  // their own.
  const bool nt = IsNtPlatform();
  PROCESS_INFORMATION process;
  const DWORD start = GetTickCount();
  if (!CreateProcessA(program, commandLine, nullptr, nullptr, TRUE, nt ? CREATE_NO_WINDOW : 0, nullptr, folder,
                      &startup, &process)) {
    run.startError = GetLastError();
    return run;
  }
  const suite::KernelHandle child = suite::ProcessOf(process);
  // Only the child holds the writing end now.
  writer.reset();
  input.reset();

  run.outcome = Outcome::kExited;
  for (;;) {
    const bool open = Drain(reader.get(), capture);
    if (WaitForSingleObject(child.get(), open ? 10 : 50) == WAIT_OBJECT_0) break;
    if (GetTickCount() - start >= limitMs) {
      TerminateProcess(child.get(), kEndedCode);
      WaitForSingleObject(child.get(), 5000);
      run.outcome = Outcome::kEnded;
      break;
    }
  }
  run.milliseconds = GetTickCount() - start;
  // What the program wrote before it ended is in the pipe already.
  Drain(reader.get(), capture);
  if (!GetExitCodeProcess(child.get(), &run.exitCode)) run.exitCode = 0xFFFFFFFF;
  return run;
}

}  // namespace kit
