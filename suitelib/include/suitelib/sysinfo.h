// Platform, language and display information: release probes, the
// process-wide release record, the user's language, display capabilities
// and the display devices.
#pragma once

#include <cstdint>

#include "suitelib/platform_family.h"

// Release codes kept in OsInfo.osCode.
enum : int {
  OS_WIN31 = 31,    // Win32s on Windows 3.1
  OS_WIN95 = 95,
  OS_WIN98 = 98,    // 98, 98 Second Edition, ME; also an unknown platform
  OS_NT4 = 40,      // NT before version 5
  OS_WIN2000 = 2000,  // NT 5 and later
};

// Display capability codes.
enum : int {
  DISPLAY_COLOR_DEPTH = 1200,  // planes times bits per pixel
  DISPLAY_HORZ_RES = 1201,     // pixels
  DISPLAY_VERT_RES = 1202,     // pixels
};

// -1 until IsWin98OrOsr2 first runs; then 1 or 0.
extern int Osr2Cache;

// The release record that FillOsInfo fills.
struct OsInfoRecord {
  std::int32_t osCode;         // release code (OS_WIN95, OS_NT4, ...)
  std::uint32_t majorVersion;  // as the system reports them
  std::uint32_t minorVersion;
  std::uint32_t buildNumber;
  std::uint32_t platformId;    // 0 Win32s, 1 the 95/98/ME platform, 2 NT
};
extern OsInfoRecord OsInfo;

// 1 when the platform id is 1 (95/98/ME); asks the system on every call.
int IsWin9xPlatform();
// 1 when the platform id is 2 (NT); asks the system on every call.
int IsNtPlatform();
// 1 on Windows 98 (4.10) and on Windows 95 B or C; asked once per process.
int IsWin98OrOsr2();
// Clears and fills OsInfo and the release name; gives the version query's
// result. After a failed query OsInfo holds zeros and the release of
// platform 0.
int FillOsInfo();
// The release name FillOsInfo last composed ("Windows 98", "Windows NT",
// "Windows Unknown", ...); empty before the first call.
const char* OsReleaseName();

// 1 when the user's default language is in the language table.
int LookUpUserLanguage();
// The language name LookUpUserLanguage last composed ("German", "English UK
// & EIRE", ...); empty outside the table and before the first call.
const char* UserLanguageName();

// A capability (DISPLAY_COLOR_DEPTH, DISPLAY_HORZ_RES, DISPLAY_VERT_RES) of
// the display "Display"; 0 for any other code or without a device context.
int GetDisplayCaps(int code);
// The same of "Display2" to "Display4" for 2 to 4, else of "Display1".
int GetNumberedDisplayCaps(int code, int number);

// The name (output of at least 32 characters) or description (at least 128)
// of display device index; 0 with the output untouched when there is none.
int GetDisplayDeviceName(unsigned index, char* name);
int GetDisplayDeviceString(unsigned index, char* text);
// How many of the device indexes 0 to 7 the system reports.
int CountDisplayDevices();
