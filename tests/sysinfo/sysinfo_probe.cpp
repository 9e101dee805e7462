// Reports what the release and language probes answer in this process, one
// "key=value" line each, on standard output. Tests run copies of it under
// emulated Windows releases, and run it under several locales (Wine takes
// the user's language from the LC_ALL of the Unix process that starts it).
#include <windows.h>

#include <cstdio>

#include "suitelib/sysinfo.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char text[1024];
  const int filled = FillOsInfo();
  const int language = LookUpUserLanguage();
  const int osr2 = IsWin98OrOsr2();
  const int length = std::snprintf(
      text, sizeof text,
      "win9x=%d\nnt=%d\nosr2=%d\nosr2cache=%d\nfill=%d\ncode=%d\nmajor=%u\nminor=%u\nbuild=%u\nplatform=%u\n"
      "release=%s\nfamily=%d\nlangid=0x%04X\nlanguage=%d\nlanguagename=%s\n",
      IsWin9xPlatform(), IsNtPlatform(), osr2, Osr2Cache, filled, int(OsInfo.osCode),
      unsigned(OsInfo.majorVersion), unsigned(OsInfo.minorVersion), unsigned(OsInfo.buildNumber),
      unsigned(OsInfo.platformId), OsReleaseName(), PlatformFamilyCache, unsigned(GetUserDefaultLangID()), language,
      UserLanguageName());
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
  return 0;
}
