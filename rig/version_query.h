// The version query and the Wine check that the kit's runner and the rig
// share, beside the releases' table (releases.h). Header only and without
// the C++ library, as the runner has no C runtime.
#pragma once

#include <windows.h>

#include "releases.h"

namespace releases {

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

// The release the version query names, or null for another.
inline const Release* FindThisRelease() {
  const OSVERSIONINFOA version = QueryVersion();
  return Find(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion);
}

}  // namespace releases
