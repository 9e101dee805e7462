// Release and language tables, the 98/OSR2 decision, display names and the
// multiple-monitor compatibility answer.
#include "suitelib/sysinfo_rules.h"

#include <cstring>

namespace {

// The service texts of Windows 95 B and C, compared whole, case-sensitively.
constexpr const char* kOsr2Marks[] = {" B", " b", " C", " c"};

}  // namespace

ReleaseInfo ReleaseOf(std::uint32_t platformId, std::uint32_t majorVersion, int win98Family) {
  switch (platformId) {
    case 0: return {OS_WIN31, "Windows 3.1", ""};
    case 1: return win98Family ? ReleaseInfo{OS_WIN98, "Windows 98", ""} : ReleaseInfo{OS_WIN95, "Windows 95", ""};
    case 2: return majorVersion < 5 ? ReleaseInfo{OS_NT4, "Windows NT", ""} : ReleaseInfo{OS_WIN2000, "Windows 2000", ""};
    default: return {OS_WIN98, "Windows", "Unknown"};
  }
}

const char* LanguageNameOf(std::uint16_t languageId) {
  const unsigned primary = languageId & 0x3FFu;
  const unsigned sub = languageId >> 10;
  switch (primary) {
    case 0x01: return "Arabic";
    case 0x04: return sub == 1 ? "Chinese Traditional" : "Chinese Simplified";
    case 0x06: return "Danish";
    case 0x07: return "German";
    case 0x09: return sub == 2 || sub == 6 ? "English UK & EIRE" : "English";
    case 0x0A: return "Spanish";
    case 0x0B: return "Finnish";
    case 0x0C: return "French";
    case 0x10: return "Italian";
    case 0x11: return "Japanese";
    case 0x12: return "Korean";
    case 0x13: return "Dutch";
    case 0x14: return "Norwegian";
    case 0x16: return "Portuguese";
    case 0x19: return "Russian";
    case 0x1D: return "Swedish";
    case 0x1E: return "Thai";
    default: return "";
  }
}

bool LanguageInTable(std::uint16_t languageId) { return *LanguageNameOf(languageId) != '\0'; }

bool IsOsr2Release(std::uint32_t platformId, std::uint32_t majorVersion, std::uint32_t minorVersion,
                   const char* serviceText) {
  if (platformId != 1 || majorVersion != 4) return false;
  if (minorVersion == 10) return true;
  if (minorVersion != 0 || !serviceText) return false;
  for (const char* mark : kOsr2Marks) {
    if (std::strcmp(serviceText, mark) == 0) return true;
  }
  return false;
}

const char* NumberedDisplayName(int number) {
  switch (number) {
    case 2: return "Display2";
    case 3: return "Display3";
    case 4: return "Display4";
    default: return "Display1";
  }
}

const char* const kMultiMonitorFunctions[kMultiMonitorFunctionCount] = {
    "GetSystemMetrics", "MonitorFromWindow", "MonitorFromRect",    "MonitorFromPoint",
    "EnumDisplayMonitors", "GetMonitorInfoA", "EnumDisplayDevicesA",
};

bool MultiMonitorComplete(const void* const (&found)[kMultiMonitorFunctionCount]) {
  for (const void* function : found) {
    if (!function) return false;
  }
  return true;
}

CompatDisplayDevice CompatDisplayDeviceAt(std::uint32_t index) {
  if (index != 0) return {false, "", "", 0};
  return {true, "DISPLAY", "DISPLAY", 0x1u | 0x4u};
}
