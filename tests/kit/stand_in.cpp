// Stand-ins for the kit's own test: a test program that fails, one that
// hangs and one that passes as the last step. KIT_STAND_IN picks which.
// The failing one also leaves a value below the suite's key, which the
// runner must remove and report. They are built on the programs' own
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
  for (;;) Sleep(1000);
#else
  // Passes with tests skipped, as GoogleTest closes then.
  Say("stand-in: the last step ran\n[  SKIPPED ] 2 tests, listed below:\n");
  return 0;
#endif
}
