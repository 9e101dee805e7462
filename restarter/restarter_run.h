// The whole run of restarter.exe, apart from its process entry.
#pragma once

#include <windows.h>

// Lets one copy run: ends at once with 0 when a mutex of the instance name
// exists or another copy created it first; otherwise, on Windows 98/ME,
// terminates the shell and requests a restart while owning the mutex, then
// releases it and drains the thread's queue. Gives the exit code (0).
int RunRestarter(HINSTANCE instance);
