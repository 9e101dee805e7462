// Platform, language and display information: which release this is, the
// user's language, the display's depth and resolution, and its devices.
#include "suitelib/sysinfo.h"

#include <windows.h>

#include <cstddef>
#include <cstring>

#include "suitelib/owners.h"
#include "suitelib/probes.h"
#include "suitelib/sysinfo_rules.h"

int Osr2Cache = -1;
OsInfoRecord OsInfo = {};

namespace {
// The records handed to the system carry their size, and the older systems
// accept only the sizes of their day (the version record's is checked beside
// its query). The display-device record of Windows 98/ME and NT 4.0: the
// leading fields of the headers' DISPLAY_DEVICEA, which Windows 2000
// extended to 424 bytes. Those systems refuse the longer record.
struct DisplayDeviceA {
  DWORD cb;
  CHAR DeviceName[32];
  CHAR DeviceString[128];
  DWORD StateFlags;
};
static_assert(sizeof(DisplayDeviceA) == 168, "DISPLAY_DEVICEA of Windows 98/ME and NT 4.0");
static_assert(offsetof(DISPLAY_DEVICEA, StateFlags) == offsetof(DisplayDeviceA, StateFlags), "leading fields");

// What an enquiry hands over: the old record, its size field saying 168,
// with room behind it for the whole later record. Some enumerators (display
// drivers, compatibility layers, other implementations) write the 424 bytes
// of DISPLAY_DEVICEA whatever the size field says; they write into this
// room and never past it.
struct DisplayDeviceRoom {
  DisplayDeviceA device;
  char later[sizeof(DISPLAY_DEVICEA) - sizeof(DisplayDeviceA)];
};
static_assert(sizeof(DisplayDeviceRoom) == sizeof(DISPLAY_DEVICEA), "room for the later record");
}  // namespace

namespace {

char g_releaseName[100] = "";
char g_languageName[100] = "";

void CopyName(char (&out)[100], const char* first, const char* second) {
  lstrcpynA(out, first, sizeof out);
  if (*second) {
    const int used = lstrlenA(out);
    lstrcpynA(out + used, " ", int(sizeof out) - used);
    lstrcpynA(out + used + 1, second, int(sizeof out) - used - 1);
  }
}

// A device context for the display name, in the two tries the release
// calls for: device form first on the 98/ME releases, driver form first
// elsewhere.
HDC CreateDisplayDc(const char* name) {
  const bool deviceFirst = IsWin98Family() != 0;
  HDC dc = deviceFirst ? CreateDCA(nullptr, name, nullptr, nullptr) : CreateDCA(name, nullptr, nullptr, nullptr);
  if (!dc) dc = deviceFirst ? CreateDCA(name, nullptr, nullptr, nullptr) : CreateDCA(nullptr, name, nullptr, nullptr);
  return dc;
}

int DisplayCaps(const char* name, int code) {
  suite::CreatedDc dc(CreateDisplayDc(name));
  if (!dc) return 0;
  switch (code) {
    case DISPLAY_COLOR_DEPTH: return GetDeviceCaps(dc.get(), PLANES) * GetDeviceCaps(dc.get(), BITSPIXEL);
    case DISPLAY_HORZ_RES: return GetDeviceCaps(dc.get(), HORZRES);
    case DISPLAY_VERT_RES: return GetDeviceCaps(dc.get(), VERTRES);
    default: return 0;
  }
}

using EnumDisplayDevicesFn = BOOL(WINAPI*)(LPCSTR, DWORD, DisplayDeviceA*, DWORD);

// USER32's EnumDisplayDevicesA when every multiple-monitor function is
// there, else null; looked up once per process.
EnumDisplayDevicesFn DisplayDeviceEnumerator() {
  static bool looked = false;
  static EnumDisplayDevicesFn enumerator = nullptr;
  if (!looked) {
    looked = true;
    HMODULE user = GetModuleHandleA("USER32.DLL");
    const void* found[kMultiMonitorFunctionCount] = {};
    for (std::size_t i = 0; user && i < kMultiMonitorFunctionCount; ++i)
      found[i] = reinterpret_cast<const void*>(suite::LookUp<void (*)()>(user, kMultiMonitorFunctions[i]));
    if (MultiMonitorComplete(found))
      enumerator = reinterpret_cast<EnumDisplayDevicesFn>(reinterpret_cast<void (*)()>(
          const_cast<void*>(found[kMultiMonitorFunctionCount - 1])));
  }
  return enumerator;
}

// One enquiry, on a freshly cleared record.
bool DisplayDevice(unsigned index, DisplayDeviceA& device) {
  std::memset(&device, 0, sizeof device);
  if (EnumDisplayDevicesFn enumerator = DisplayDeviceEnumerator()) {
    DisplayDeviceRoom room;
    std::memset(&room, 0, sizeof room);
    room.device.cb = sizeof room.device;
    if (!enumerator(nullptr, index, &room.device, 0)) return false;
    device = room.device;
    return true;
  }
  const CompatDisplayDevice compat = CompatDisplayDeviceAt(index);
  if (!compat.found) return false;
  lstrcpynA(device.DeviceName, compat.name, sizeof device.DeviceName);
  lstrcpynA(device.DeviceString, compat.description, sizeof device.DeviceString);
  device.StateFlags = compat.stateFlags;
  return true;
}

}  // namespace

int IsWin9xPlatform() {
  OSVERSIONINFOA info;
  suite::QueryVersion(info);
  return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
}

int IsNtPlatform() {
  OSVERSIONINFOA info;
  suite::QueryVersion(info);
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0;
}

int IsWin98OrOsr2() {
  if (Osr2Cache != -1) return Osr2Cache == 1 ? 1 : 0;
  OSVERSIONINFOA info;
  suite::QueryVersion(info);
  Osr2Cache = IsOsr2Release(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, info.szCSDVersion) ? 1 : 0;
  return Osr2Cache;
}

int FillOsInfo() {
  OSVERSIONINFOA info;
  const bool ok = suite::QueryVersion(info);
  std::memset(&OsInfo, 0, sizeof OsInfo);
  OsInfo.majorVersion = info.dwMajorVersion;
  OsInfo.minorVersion = info.dwMinorVersion;
  OsInfo.buildNumber = info.dwBuildNumber;
  OsInfo.platformId = info.dwPlatformId;
  const ReleaseInfo release =
      ReleaseOf(info.dwPlatformId, info.dwMajorVersion, info.dwPlatformId == 1 ? IsWin98Family() : 0);
  OsInfo.osCode = release.osCode;
  CopyName(g_releaseName, release.name, release.detail);
  return ok ? 1 : 0;
}

const char* OsReleaseName() { return g_releaseName; }

int LookUpUserLanguage() {
  const LANGID language = GetUserDefaultLangID();
  CopyName(g_languageName, LanguageNameOf(language), "");
  return LanguageInTable(language) ? 1 : 0;
}

const char* UserLanguageName() { return g_languageName; }

int GetDisplayCaps(int code) { return DisplayCaps("Display", code); }

int GetNumberedDisplayCaps(int code, int number) { return DisplayCaps(NumberedDisplayName(number), code); }

int GetDisplayDeviceName(unsigned index, char* name) {
  DisplayDeviceA device;
  if (!DisplayDevice(index, device) || device.DeviceName[0] == '\0') return 0;
  lstrcpynA(name, device.DeviceName, sizeof device.DeviceName);
  return 1;
}

int GetDisplayDeviceString(unsigned index, char* text) {
  DisplayDeviceA device;
  if (!DisplayDevice(index, device) || device.DeviceString[0] == '\0') return 0;
  lstrcpynA(text, device.DeviceString, sizeof device.DeviceString);
  return 1;
}

int CountDisplayDevices() {
  int count = 0;
  for (unsigned index = 0; index < 8; ++index) {
    DisplayDeviceA device;
    if (DisplayDevice(index, device)) ++count;
  }
  return count;
}
