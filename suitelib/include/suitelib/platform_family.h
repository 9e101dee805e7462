// Platform-family probe: is this one of the 98/ME releases? Asked once per
// process, answered from a cache afterwards.
#pragma once

// The family codes kept in PlatformFamilyCache.
enum : int {
  FAMILY_OTHER = 0,   // NT platform, Win32s, unknown, failed query
  FAMILY_WIN95 = 95,  // platform 1, version 4.0
  FAMILY_WIN98 = 98,  // platform 1, version 4.1 to 4.100 (98, 98 SE, ME)
};

// -1 until IsWin98Family first runs; then 98 (98/ME), 95 (Windows 95) or 0.
extern int PlatformFamilyCache;

// 1 on Windows 98, 98 Second Edition and ME, else 0 (also after a failed
// version query).
int IsWin98Family();
