// Uses a few areas of the installed library and reports what they answer.
#include <windows.h>

#include <cstdio>

#include "suitelib/module.h"
#include "suitelib/platform_family.h"
#include "suitelib/registry.h"
#include "suitelib/suite_paths.h"
#include "suitelib/sysinfo.h"
#include "suitelib/versions.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  ModuleInstance = instance;
  char version[100] = "";
  const int found = GetSystemFileVersion("\\kernel32.dll", version, sizeof version);
  FillOsInfo();
  char text[512];
  const int length = std::snprintf(text, sizeof text, "family=%d\nrelease=%s\nversion=%d\ntime=%s", IsWin98Family(),
                                   OsReleaseName(), found, FormatTimeText().text);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
  return 0;
}
