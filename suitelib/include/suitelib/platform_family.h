// Platform-family probe: is this one of the 98/ME releases? Asked once per
// process, answered from a cache afterwards.
#pragma once

#include "suitelib/platform_family_rule.h"

// -1 until IsWin98Family first runs; then 98 (98/ME), 95 (Windows 95) or 0.
extern int PlatformFamilyCache;

// 1 on Windows 98, 98 Second Edition and ME, else 0 (also after a failed
// version query).
int IsWin98Family();
