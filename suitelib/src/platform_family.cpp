// Platform-family probe: asks the system for its version once per process
// and remembers whether it is one of the 98/ME releases.
#include "suitelib/platform_family.h"

#include <windows.h>

#include "suitelib/platform_family_rules.h"
#include "suitelib/probes.h"

int PlatformFamilyCache = -1;

int IsWin98Family() {
  if (PlatformFamilyCache != -1) return PlatformFamilyCache == FAMILY_WIN98 ? 1 : 0;

  // A failed query leaves the cleared record: platform id 0, family "other".
  OSVERSIONINFOA info;
  suite::QueryVersion(info);

  PlatformFamilyCache = PlatformFamilyOf(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
  return PlatformFamilyCache == FAMILY_WIN98 ? 1 : 0;
}
