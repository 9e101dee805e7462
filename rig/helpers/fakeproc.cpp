// A process that only waits: stands in for a shell or another program that
// tests look for in the process list. Ends by itself after --life ms
// (default two minutes) so that a failed test leaves nothing behind.
//
//   fakeproc.exe [--life MS] [--mutex NAME [--own]]
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "suitelib/owners.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  DWORD life = 120000;
  const char* mutexName = nullptr;
  bool own = false;
  for (int i = 1; i < __argc; ++i) {
    if (std::strcmp(__argv[i], "--life") == 0 && i + 1 < __argc) {
      life = static_cast<DWORD>(std::strtoul(__argv[++i], nullptr, 10));
    } else if (std::strcmp(__argv[i], "--mutex") == 0 && i + 1 < __argc) {
      mutexName = __argv[++i];
    } else if (std::strcmp(__argv[i], "--own") == 0) {
      own = true;
    }
  }
  // Held (and, with --own, owned) for the whole life.
  const suite::KernelHandle mutex(mutexName ? CreateMutexA(nullptr, own ? TRUE : FALSE, mutexName) : nullptr);
  Sleep(life);
  return 0;
}
