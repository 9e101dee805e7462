// Shows restarter.exe at work: as Windows 98 it meets two stand-in shells
// (explorer.exe, EXPLORER.EXE), a look-alike (IEXPLORER.EXE) and a window
// that hears the restart request; it prints what became of each.
#include <cstdio>
#include <string>

#include "rig.h"
#include "stand_in.h"

using rig::Child;
using rig::StartAs;

namespace {

// The exit code is asked for only once Wait has reported the end; a child that outlasts the wait
// is listed as running.
void Report(const char* name, Child& child) {
  if (child.Wait(5000)) {
    std::printf("  %-16s ended, exit code %lu\n", name, static_cast<unsigned long>(child.ExitCode()));
  } else {
    std::printf("  %-16s still running\n", name);
  }
}

}  // namespace

int main() {
  Child lower, upper, look;
  // The first failed start skips the others and ends the demo before restarter.exe is run.
  if (!StartAs(lower, "demo_lower", "explorer.exe") || !StartAs(upper, "demo_upper", "EXPLORER.EXE") ||
      !StartAs(look, "demo_look", "IEXPLORER.EXE")) {
    std::printf("could not start the stand-in processes\n");
    return 1;
  }
  const std::string log = rig::ScratchFolder("demo_window") + "\\messages.log";
  Child window;
  window.Start(rig::HelperProgram("window_helper.exe"), "DemoWindow \"" + log + "\"");
  // The window has to be listening before restarter.exe runs, or it could miss the request. The
  // result is not checked, so the demo goes on after the time limit too.
  rig::WaitUntil([&] { return rig::ReadWholeFile(log).find("READY") != std::string::npos; }, 30000);

  const std::string program = rig::ScratchFolder("demo_restarter") + "\\restarter.exe";
  rig::CopyFileTo(rig::WindowsPath(SUITE_RESTARTER_EXE), program);
  // The release is set by program name, so it has to precede the run below.
  rig::EmulateRelease("restarter.exe", "win98");
  std::printf("restarter.exe as Windows 98, with stand-in shells running:\n");
  const DWORD code = rig::RunProgram(program, "", 60000);
  std::printf("  restarter.exe    exit code %lu\n", static_cast<unsigned long>(code));
  Report("explorer.exe", lower);
  Report("EXPLORER.EXE", upper);
  // Gives the look-alike extra time to end, so that "still running" is not printed too early.
  look.Wait(1000);
  Report("IEXPLORER.EXE", look);
  // The window logs from its own process, so the log is read only once ENDSESSION shows up or the
  // limit passes.
  rig::WaitUntil([&] { return rig::ReadWholeFile(log).find("ENDSESSION") != std::string::npos; }, 15000);
  std::printf("messages the open window received:\n");
  std::string text = rig::ReadWholeFile(log);
  std::printf("%s", text.c_str());
  rig::EmulateRelease("restarter.exe", "");
  return 0;
}
