// A program of the suite that uses every area of the installed library once
// and reports what they answer.
#include <windows.h>

#include "suitelib/files.h"
#include "suitelib/module.h"
#include "suitelib/platform_family.h"
#include "suitelib/registry.h"
#include "suitelib/sibling_programs.h"
#include "suitelib/sysinfo.h"
#include "suitelib/temp_cleanup.h"
#include "suitelib/update_info.h"
#include "suitelib/versions.h"
#include "suitelib/window_helpers.h"

namespace {

UpdateInfo list;  // zero-filled, as the library asks

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  ModuleInstance = instance;
  char version[100] = "";
  const int found = GetSystemFileVersion("\\kernel32.dll", version, sizeof version);
  FillOsInfo();
  DWORD number = 0;
  // Areas whose answers depend on nothing the test prepares: each must
  // refuse a name or folder that does not exist.
  const int refused = FindInCurrentDir("no such file.txt") + EmptyFolder("C:\\no such folder", 0) +
                      LoadUpdateList(&list) + IsPointInControl(nullptr, 1, 0, 0) +
                      ReadRegistryDword(HKEY_LOCAL_MACHINE, "Software\\no such key", "", "v", &number) +
                      (LoadSmallIcon(1) != nullptr ? 1 : 0);
  char text[512];
  const int length = wsprintfA(text, "family=%d\nrelease=%s\nversion=%d\nsiblings=%d\nrefused=%d\ntime=%s",
                               IsWin98Family(), OsReleaseName(), found, NoteRunningSiblings(), refused,
                               FormatTimeText().text);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
  return 0;
}
