// restarter.exe end to end on the machine itself, for the test kit: while
// another process holds its mutex, a copy ends at once with 0 and leaves
// the shell alone, on every release; and where it touches nothing (95, NT
// 4.0, 2000, XP) a copy alone ends with 0 and leaves no mutex behind. On 98
// and ME a copy alone ends the shell and restarts Windows: the runner's
// restart step (with /last, after everything else) runs restarter.exe so
// and checks after the restart that the shell came back, the mutex is free
// and the suite's key is empty (kit/restart_step.h); under Wine the kit's
// 98 run shows it on stand-in shells (tests/kit/restart_check.py).
#include <windows.h>

#include "e2e_check.h"
#include "version_query.h"

namespace {

const char kMutexName[] = "ZKDeleteTemp";

bool MutexExists() {
  return suite::KernelHandle(OpenMutexA(SYNCHRONIZE, FALSE, kMutexName)).valid();
}

// Windows 98 or ME: where restarter acts on the shell.
bool Windows98Family() {
  const OSVERSIONINFOA version = releases::QueryVersion();
  return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMajorVersion == 4 &&
         version.dwMinorVersion >= 10;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  e2e::Checks checks("e2e_restarter");
  char program[MAX_PATH];
  if (!e2e::FoundProgram(checks, "restarter.exe", SUITE_E2E_BUILT_PROGRAM, program, sizeof program))
    return checks.End();
  char detail[100];

  // Another holder of the mutex: the copy must not act, on any release.
  const HWND shellBefore = FindWindowA("Shell_TrayWnd", nullptr);
  suite::KernelHandle holder(CreateMutexA(nullptr, FALSE, kMutexName));
  if (checks.That(holder && GetLastError() != ERROR_ALREADY_EXISTS,
                  "this program holds the mutex (no other copy runs)")) {
    DWORD elapsed = 0;
    const DWORD code = e2e::Run(program, 60000, &elapsed);
    wsprintfA(detail, "exit code 0x%08lx after %lu ms", code, elapsed);
    checks.That(code == 0, "with the mutex held by another process, a copy ends with 0", detail);
    checks.That(shellBefore == nullptr || IsWindow(shellBefore), "and the shell's taskbar is still there");
  }
  holder.reset();

  // Alone, where it touches nothing.
  if (Windows98Family()) {
    checks.Skip("a copy alone", "on Windows 98 and ME it ends the shell and restarts Windows: the runner's /last "
                "runs it as its restart step");
  } else {
    DWORD elapsed = 0;
    const DWORD code = e2e::Run(program, 60000, &elapsed);
    wsprintfA(detail, "exit code 0x%08lx after %lu ms", code, elapsed);
    checks.That(code == 0, "a copy alone ends with 0", detail);
    checks.That(!MutexExists(), "and leaves no mutex behind");
    checks.That(shellBefore == nullptr || IsWindow(shellBefore), "and the shell's taskbar is still there");
  }
  return checks.End();
}
