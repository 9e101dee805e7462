// The tables and decisions behind the platform, language and display
// information (no platform calls).
#pragma once

#include <cstddef>
#include <cstdint>

#include "suitelib/sysinfo.h"

// A release: its code, its name and, for an unknown platform, a second text
// ("Unknown"; otherwise empty).
struct ReleaseInfo {
  int osCode;
  const char* name;
  const char* detail;
};

// The release of a platform id and major version; win98Family is the
// platform-family probe's answer (looked at for platform 1 only).
ReleaseInfo ReleaseOf(std::uint32_t platformId, std::uint32_t majorVersion, int win98Family);

// The language name of a language id ("" outside the table): primary
// language in the low 10 bits, sub-language in the upper 6.
const char* LanguageNameOf(std::uint16_t languageId);
// Whether the language id's primary language is in the table.
bool LanguageInTable(std::uint16_t languageId);

// Windows 98 (platform 1, version 4.10), or Windows 95 (4.0) whose service
// text is exactly " B", " b", " C" or " c". A null text counts as empty.
bool IsOsr2Release(std::uint32_t platformId, std::uint32_t majorVersion, std::uint32_t minorVersion,
                   const char* serviceText);

// The display name GetNumberedDisplayCaps uses: "Display2" to "Display4"
// for 2 to 4, "Display1" for every other number.
const char* NumberedDisplayName(int number);

// The multiple-monitor functions that display enumeration needs.
constexpr std::size_t kMultiMonitorFunctionCount = 7;
extern const char* const kMultiMonitorFunctions[kMultiMonitorFunctionCount];

// True when every one of the looked-up functions is there.
bool MultiMonitorComplete(const void* const (&found)[kMultiMonitorFunctionCount]);

// What the compatibility layer answers for a device index when the
// multiple-monitor functions are missing: index 0 alone, named "DISPLAY".
struct CompatDisplayDevice {
  bool found;
  const char* name;
  const char* description;
  std::uint32_t stateFlags;  // attached to the desktop (0x1) and primary (0x4)
};
CompatDisplayDevice CompatDisplayDeviceAt(std::uint32_t index);
