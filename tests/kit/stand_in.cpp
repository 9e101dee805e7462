// Stand-ins for the kit's own test: a test program that fails, one that
// hangs and one that passes as the last step. KIT_STAND_IN picks which.
// The failing one also leaves a value below the suite's key, which the
// runner must remove and report.
#include <windows.h>

#include <cstdio>

int main() {
#if KIT_STAND_IN == 1
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Haldrun\\KitStandIn", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    const char text[] = "left behind";
    RegSetValueExA(key, "Left", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);
  }
  // More than the runner keeps: it must show the first lines and the last.
  std::printf("stand-in: this test fails on purpose\n");
  for (int line = 1; line <= 3000; ++line) std::printf("stand-in output line %d of 3000\n", line);
  std::printf("stand-in: the failing test's last line\n");
  return 7;
#elif KIT_STAND_IN == 2
  std::printf("stand-in: this test hangs on purpose\n");
  std::fflush(stdout);
  for (;;) Sleep(1000);
#else
  // Passes with tests skipped, as GoogleTest closes then.
  std::printf("stand-in: the last step ran\n[  SKIPPED ] 2 tests, listed below:\n");
  return 0;
#endif
}
