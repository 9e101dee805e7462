// restarter: lets one copy run; on Windows 98/ME it terminates the shell and
// asks Windows to restart, elsewhere it does nothing. Always exits with 0.
#include <windows.h>

#include "restarter_run.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return RunRestarter(instance); }
