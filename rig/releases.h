// The six releases the suite is for, by the names the tests and the kit's
// table use, and how the version query tells them apart (the query itself
// is version_query.h beside it). Header only, without <windows.h> and the
// C++ library, so that the kit's runner, which has no C runtime, the rig and
// the native tests of the kit's rules answer alike.
#pragma once

#include <stdint.h>

namespace releases {

// The version query's platform numbers (VER_PLATFORM_WIN32_WINDOWS, _NT).
constexpr uint32_t kPlatformWindows = 1;
constexpr uint32_t kPlatformNt = 2;

struct Release {
  uint32_t platform, major, minor;
  const char* name;
  const char* title;
};

constexpr Release kReleases[] = {
    {kPlatformWindows, 4, 0, "win95", "Windows 95"},
    {kPlatformWindows, 4, 10, "win98", "Windows 98"},
    {kPlatformWindows, 4, 90, "winme", "Windows ME"},
    {kPlatformNt, 4, 0, "nt40", "Windows NT 4.0"},
    {kPlatformNt, 5, 0, "win2k", "Windows 2000"},
    {kPlatformNt, 5, 1, "winxp", "Windows XP"},
};

// The release of the version query's platform, major and minor version, or
// null for another (NT 5.2, 6.0 ...).
inline const Release* Find(uint32_t platform, uint32_t major, uint32_t minor) {
  for (const Release& release : kReleases) {
    if (release.platform == platform && release.major == major && release.minor == minor) return &release;
  }
  return nullptr;
}

// The release of that name (exact case, the whole name), or null.
inline const Release* ByName(const char* name) {
  for (const Release& release : kReleases) {
    const char* a = release.name;
    const char* b = name;
    while (*a != '\0' && *a == *b) {
      ++a;
      ++b;
    }
    if (*a == '\0' && *b == '\0') return &release;
  }
  return nullptr;
}

// The build number of the version query's answer: its low word on either
// platform (95, 98 and ME keep the version in the high word).
inline uint32_t BuildNumber(uint32_t answered) { return answered & 0xFFFFu; }

}  // namespace releases
