// The single-copy guard and the restart, in the order the program runs them.
#include "restarter_run.h"

#include "instance_guard.h"
#include "shell_restart.h"
#include "suitelib/module.h"
#include "suitelib/owners.h"
#include "suitelib/platform_family.h"

int RunRestarter(HINSTANCE instance) {
  ModuleInstance = instance;

  // A mutex of that name exists: another copy runs (or ran and is still
  // held open). The handle only answers that question and is closed on
  // return.
  const suite::KernelHandle running(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName));
  if (running) return 0;

  suite::KernelHandle mutex(CreateMutexA(nullptr, TRUE, kInstanceMutexName));
  if (AnotherCopyCreatedMutex(GetLastError())) return 0;

  if (IsWin98Family()) TerminateShellAndRestart(RESTART_KILL_SHELL);

  if (mutex) ReleaseMutex(mutex.get());
  mutex.reset();

  // Drain the thread's queue: the posted WM_DESTROY reaches no window, then
  // the quit message ends the loop.
  PostQuitMessage(0);
  PostMessageA(nullptr, WM_DESTROY, 0, 0);
  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}
