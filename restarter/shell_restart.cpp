// Terminates the shell (every explorer.exe process) and requests a restart.
// The Toolhelp functions are looked up at run time: Windows NT 4.0 has none,
// and the import table must load there.
#include "shell_restart.h"

#include <tlhelp32.h>

#include "shell_name.h"
#include "suitelib/owners.h"
#include "suitelib/probes.h"

// The process record of Windows 95/98/ME, and the full access of NT 4.0 to
// XP: the newer headers' 0x1FFFFF is refused there (ERROR_ACCESS_DENIED).
static_assert(sizeof(PROCESSENTRY32) == 296, "PROCESSENTRY32 of Windows 95");
static_assert(PROCESS_ALL_ACCESS == 0x1F0FFF, "PROCESS_ALL_ACCESS of NT 4.0 to XP");

namespace {

int RequestRestart() { return ExitWindowsEx(EWX_REBOOT, 0); }

void TerminateProcessById(DWORD processId) {
  // Failures are passed over: the walk and the restart go on.
  suite::KernelHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId));
  if (process) TerminateProcess(process.get(), 1);
}

}  // namespace

bool IsShellProgramFile(const char* exeFile) {
  if (exeFile[0] == '\0') return false;
  return lstrcmpiA(ShellFileNameOf(exeFile, AnsiLeadByte), "explorer.exe") == 0;
}

int TerminateShellAndRestartUsing(const char* kernelLibrary, DWORD flags) {
  if ((flags & RESTART_KILL_SHELL) == 0) return RequestRestart();

  {
    suite::LibraryModule kernel(LoadLibraryA(kernelLibrary));
    if (!kernel) return 0;
    const auto createSnapshot =
        suite::LookUp<decltype(&::CreateToolhelp32Snapshot)>(kernel.get(), "CreateToolhelp32Snapshot");
    const auto first = suite::LookUp<decltype(&::Process32First)>(kernel.get(), "Process32First");
    const auto next = suite::LookUp<decltype(&::Process32Next)>(kernel.get(), "Process32Next");
    if (!createSnapshot || !first || !next) return 0;

    suite::ToolhelpSnapshot snapshot(createSnapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;

    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = first(snapshot.get(), &entry); more; more = next(snapshot.get(), &entry)) {
      entry.szExeFile[sizeof entry.szExeFile - 1] = '\0';  // never read past the field
      if (IsShellProgramFile(entry.szExeFile)) TerminateProcessById(entry.th32ProcessID);
      entry.dwSize = sizeof entry;
    }
  }  // snapshot closed and library released before the request
  return RequestRestart();
}

int TerminateShellAndRestart(DWORD flags) { return TerminateShellAndRestartUsing("Kernel32.DLL", flags); }
