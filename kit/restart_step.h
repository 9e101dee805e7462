// The kit's restart step on Windows 98 and ME, where restarter.exe does its
// real job (it ends every explorer.exe and asks Windows to restart), and
// the runner's start after the restart that appends what it finds.
//
// With /last the runner, once its report is complete and closed, writes a
// RunOnce entry (HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce,
// value HaldrunKitAfterRestart) that starts it again with /restarted:RUN,
// then runs the kit's restarter.exe with nothing holding its mutex. On the
// other releases restarter does nothing, and the step says so.
//
// The start after the restart removes that entry first (a start that fails
// later must not come back at every boot), then appends to the report:
// whether Windows was started again since the run began (the time since the
// run's start, on the clock, against the time Windows has run, its tick
// count), whether the shell is back (an explorer.exe process and the
// taskbar's window), that restarter's mutex is free and that nothing lies
// below HKLM\Software\Haldrun. On 98 and ME the RunOnce entries run before
// the shell's taskbar comes; when it is not there yet, a second copy
// (/shellwait:RUN,FAILED) waits for it, so that the shell is not kept
// waiting, and appends the shell's line and the verdict.
//
// A report that is gone, read-only or of another run or kit (its run or kit
// line differs) is left as it is: the findings then go to
// report-after-restart.txt beside the runner, with the reason.
#pragma once

#include "run_program.h"
#include "text.h"

namespace kit {

// The report head's "run: ID" line; the id is made at the first call.
void AddRunLine(Text& part);

// Whether the runner's switches are those of a start after the restart.
bool IsAfterRestartStart(const char* arguments);

// That start: gives the runner's exit code (0 every check passed, 1 one
// failed, 3 nothing could be written).
int AfterRestart(const char* arguments, const char* folder, const char* reportName, const char* manifestName);

// The restart step, appended to the closed report at folder + reportName.
void RestartStep(const char* folder, const char* reportName, Capture& capture);

}  // namespace kit
