// Terminating the shell's processes and asking Windows to restart.
#pragma once

#include <windows.h>

// Flag: terminate every "explorer.exe" process before the restart request.
constexpr DWORD RESTART_KILL_SHELL = 4;

// Requests a restart (EWX_REBOOT, no force); with RESTART_KILL_SHELL it first
// terminates every process whose program file is named explorer.exe. Gives
// ExitWindowsEx's result, or 0 without any restart request when the process
// list cannot be read.
int TerminateShellAndRestart(DWORD flags);

// The same, with the process-list functions taken from the named library.
int TerminateShellAndRestartUsing(const char* kernelLibrary, DWORD flags);

// Whether a process list entry's program file text names the shell; the
// text is split by character of the ANSI code page.
bool IsShellProgramFile(const char* exeFile);
