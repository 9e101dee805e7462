// Started by the tests of the program-start operations: leaves the file
// "<own path>.ran" holding its command line, then ends.
#include <windows.h>

#include "suitelib/owners.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH + 8];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  lstrcatA(path, ".ran");
  const suite::FileHandle file(
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 1;
  const char* line = GetCommandLineA();
  DWORD written = 0;
  WriteFile(file.get(), line, static_cast<DWORD>(lstrlenA(line)), &written, nullptr);
  return 0;
}
