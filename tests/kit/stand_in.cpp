// Stand-ins for the kit's own test: a test program that fails, one that
// hangs, one whose every test skips, one that passes but leaves empty keys
// below the suite's key, and one that passes as the last step. KIT_STAND_IN
// picks which.
// The failing one also leaves a value below the suite's key, which the
// runner must remove and report; the hanging one reads the report as it
// is on the disk while it runs. They are built on the programs' own
// start-up, for the 486: they run where the processor has no CMOV.
#include <windows.h>

#include "suitelib/owners.h"

namespace {

void Say(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, lstrlenA(text), &written, nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
#if KIT_STAND_IN == 1
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Haldrun\\KitStandIn", 0, nullptr, 0,
                                                  KEY_WRITE, nullptr, key.put(), nullptr)) == ERROR_SUCCESS) {
    const char text[] = "left behind";
    RegSetValueExA(key.get(), "Left", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  }
  // More than the runner keeps: it must show the first lines and the last.
  Say("stand-in: this test fails on purpose\n");
  for (int line = 1; line <= 3000; ++line) {
    char text[64];
    wsprintfA(text, "stand-in output line %d of 3000\n", line);
    Say(text);
  }
  Say("stand-in: the failing test's last line\n");
  return 7;
#elif KIT_STAND_IN == 2
  Say("stand-in: this test hangs on purpose\n");
  // The runner writes its report part by part: the parts before this
  // program's run, its heading included, are on the disk already.
  static char report[16384];
  DWORD got = 0;
  const suite::FileHandle file(CreateFileA("report.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
  if (file) {
    // Its end: the failing stand-in's output before it is long.
    const DWORD size = GetFileSize(file.get(), nullptr);
    if (size != INVALID_FILE_SIZE && size > sizeof report - 1) {
      SetFilePointer(file.get(), static_cast<LONG>(size - (sizeof report - 1)), nullptr, FILE_BEGIN);
    }
    if (!ReadFile(file.get(), report, sizeof report - 1, &got, nullptr)) got = 0;
  }
  report[got] = '\0';

  const char* const marks[] = {"| stand-in: the failing test's last line", "== stand_in_hangs.exe"};
  bool seen = true;
  for (const char* mark : marks) {
    bool found = false;
    const int length = lstrlenA(mark);
    for (DWORD at = 0; !found && at + static_cast<DWORD>(length) <= got; ++at) {
      int i = 0;
      while (i < length && report[at + i] == mark[i]) ++i;
      found = i == length;
    }
    seen = seen && found;
  }
  Say(seen ? "stand-in: the report on the disk shows the earlier program's output and this program's heading\n"
           : "stand-in: the report on the disk lacks the earlier parts\n");
  for (;;) Sleep(1000);
#elif KIT_STAND_IN == 4
  // Every test skipped, as GoogleTest reports a machine that lacks what the
  // tests need: the program exits 0 and ran nothing.
  Say("[==========] Running 2 tests from 1 test suite.\n[ RUN      ] StandIn.First\n"
      "stand_in.cpp:1: Skipped\nthe stand-in's machine lacks what its tests need\n\n"
      "[  SKIPPED ] StandIn.First (0 ms)\n[ RUN      ] StandIn.Second\nstand_in.cpp:2: Skipped\n"
      "the stand-in's machine lacks it still\n\n[  SKIPPED ] StandIn.Second (0 ms)\n"
      "[==========] 2 tests from 1 test suite ran. (0 ms total)\n[  PASSED  ] 0 tests.\n"
      "[  SKIPPED ] 2 tests, listed below:\n[  SKIPPED ] StandIn.First\n[  SKIPPED ] StandIn.Second\n");
  return 0;
#elif KIT_STAND_IN == 5
  // Passes, and leaves a chain of keys without values below the suite's
  // key, which counts as left behind as much as a value does.
  suite::RegKey key;
  suite::KeepIfSucceeded(key, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Haldrun\\KitStandIn\\Empty\\Chain", 0,
                                              nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr));
  Say("ok   the stand-in's one check\n");
  return 0;
#else
  // Passes with tests skipped, as GoogleTest closes then.
  Say("stand-in: the last step ran\n[  SKIPPED ] 2 tests, listed below:\n");
  return 0;
#endif
}
