// The six releases the suite is for, by the names the tests and the kit's
// table use, how the version query tells them apart, the query itself and
// whether Wine runs the process. Header only and without the C++ library,
// so that the kit's runner, which has no C runtime, and the rig answer
// alike.
#pragma once

#include <windows.h>

namespace releases {

struct Release {
  DWORD platform, major, minor;
  const char* name;
  const char* title;
};

constexpr Release kReleases[] = {
    {VER_PLATFORM_WIN32_WINDOWS, 4, 0, "win95", "Windows 95"},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 10, "win98", "Windows 98"},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 90, "winme", "Windows ME"},
    {VER_PLATFORM_WIN32_NT, 4, 0, "nt40", "Windows NT 4.0"},
    {VER_PLATFORM_WIN32_NT, 5, 0, "win2k", "Windows 2000"},
    {VER_PLATFORM_WIN32_NT, 5, 1, "winxp", "Windows XP"},
};

// The release that the version query's answer names, or null for another.
inline const Release* Find(const OSVERSIONINFOA& version) {
  for (const Release& release : kReleases) {
    if (release.platform == version.dwPlatformId && release.major == version.dwMajorVersion &&
        release.minor == version.dwMinorVersion) {
      return &release;
    }
  }
  return nullptr;
}

// The version query's answer; every number zero and the service text empty
// when the query fails.
inline OSVERSIONINFOA QueryVersion() {
  OSVERSIONINFOA version;
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version)) {
    version.dwMajorVersion = version.dwMinorVersion = version.dwBuildNumber = version.dwPlatformId = 0;
    version.szCSDVersion[0] = '\0';
  }
  return version;
}

// Wine's version text when Wine runs this process, else null: Wine's ntdll
// exports it, Windows' ntdll does not (and 95/98/ME have no ntdll exports).
inline const char* WineVersion() {
  using Query = const char*(__cdecl*)();
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  const auto query =
      ntdll ? reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version"))) : nullptr;
  return query ? query() : nullptr;
}

}  // namespace releases
