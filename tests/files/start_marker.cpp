// Started by the tests of the program-start operations: leaves the file
// "<own path>.show" holding the show state it was started with (the number,
// or "none" when the starter gave none), then "<own path>.ran" holding its
// command line, and ends.
#include <windows.h>

#include "suitelib/owners.h"

namespace {

bool WriteText(const char* path, const char* text) {
  const suite::FileHandle file(
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.get(), text, static_cast<DWORD>(lstrlenA(text)), &written, nullptr) != FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH + 8];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;

  STARTUPINFOA startup;
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  char show[16] = "none";
  if (startup.dwFlags & STARTF_USESHOWWINDOW) wsprintfA(show, "%u", static_cast<unsigned>(startup.wShowWindow));
  lstrcpyA(path + length, ".show");
  if (!WriteText(path, show)) return 1;

  // Written last: the tests wait for it.
  lstrcpyA(path + length, ".ran");
  return WriteText(path, GetCommandLineA()) ? 0 : 1;
}
