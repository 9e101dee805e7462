// A process that only waits: stands in for a shell or another program that
// tests look for in the process list. Ends by itself after --life ms
// (default two minutes) so that a failed test leaves nothing behind.
//
//   fakeproc.exe [--life MS] [--mutex NAME [--own]] [--ready FILE]
//
// --ready makes FILE once the mutex is held, for a test that must not go on
// before.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "suitelib/owners.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  DWORD life = 120000;
  const char* mutexName = nullptr;
  bool own = false;
  const char* ready = nullptr;
  for (int i = 1; i < __argc; ++i) {
    if (std::strcmp(__argv[i], "--life") == 0 && i + 1 < __argc) {
      life = static_cast<DWORD>(std::strtoul(__argv[++i], nullptr, 10));
    } else if (std::strcmp(__argv[i], "--mutex") == 0 && i + 1 < __argc) {
      mutexName = __argv[++i];
    } else if (std::strcmp(__argv[i], "--own") == 0) {
      own = true;
    } else if (std::strcmp(__argv[i], "--ready") == 0 && i + 1 < __argc) {
      ready = __argv[++i];
    }
  }
  // Held (and, with --own, owned) for the whole life.
  const suite::KernelHandle mutex(mutexName ? CreateMutexA(nullptr, own ? TRUE : FALSE, mutexName) : nullptr);
  if (ready) {
    const suite::FileHandle made(
        CreateFileA(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  Sleep(life);
  return 0;
}
