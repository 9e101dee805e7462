// The machine's description for the report, from the version query, the
// code page, the processor's system information and registry entries, and
// Wine's own export when Wine is what runs the runner.
#include "machine.h"

#include "releases.h"
#include "suitelib/owners.h"

namespace kit {

namespace {

// The version query, as the rig makes it.
constexpr auto Version = &releases::QueryVersion;

using releases::Find;
using releases::Release;

// A text value of HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0, with
// blanks at either end left out; empty when there is none.
void ProcessorValue(const char* name, Text& out) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                                0, KEY_READ, key.put())) != ERROR_SUCCESS) {
    return;
  }
  char value[256];
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    value[size < sizeof value ? size : sizeof value - 1] = '\0';
    const char* first = value;
    while (*first == ' ') ++first;
    DWORD n = Text::Length(first);
    while (n > 0 && (first[n - 1] == ' ' || first[n - 1] == '\0')) --n;
    if (n > 0) out.Add(", ").Add(first, n);
  }
}

}  // namespace

const char* ReleaseName() {
  const Release* release = Find(Version());
  return release ? release->name : "other";
}

bool IsNtPlatform() { return Version().dwPlatformId == VER_PLATFORM_WIN32_NT; }

void DescribeMachine(Text& out) {
  const OSVERSIONINFOA version = Version();
  const Release* release = Find(version);
  // The 95/98/ME releases keep the build number in the low word only.
  const DWORD build = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? LOWORD(version.dwBuildNumber)
                                                                          : version.dwBuildNumber;
  out.Format("release: %s (%s, version %lu.%lu, build %lu, platform %lu)\r\n", release ? release->name : "other",
             release ? release->title : "not one of the kit's releases", version.dwMajorVersion,
             version.dwMinorVersion, build, version.dwPlatformId);
  const char* pack = version.szCSDVersion;
  while (*pack == ' ') ++pack;
  DWORD n = Text::Length(pack);
  while (n > 0 && pack[n - 1] == ' ') --n;
  out.Add("service pack: ");
  if (n > 0) {
    out.Add(pack, n);
  } else {
    out.Add("none");
  }
  out.Add("\r\n");
  out.Format("ANSI code page: %u (OEM %u), language 0x%04X\r\n", GetACP(), GetOEMCP(),
             static_cast<unsigned>(GetUserDefaultLangID()));

  SYSTEM_INFO system;
  GetSystemInfo(&system);
  out.Format("processor: type %lu", system.dwProcessorType);
  // Level and revision are the NT platform's; the 95/98/ME releases leave
  // them zero.
  if (system.wProcessorLevel != 0) {
    out.Format(", level %u, revision 0x%04X", static_cast<unsigned>(system.wProcessorLevel),
               static_cast<unsigned>(system.wProcessorRevision));
  }
  out.Format(", %lu processor%s", system.dwNumberOfProcessors, system.dwNumberOfProcessors == 1 ? "" : "s");
  ProcessorValue("VendorIdentifier", out);
  ProcessorValue("Identifier", out);
  ProcessorValue("ProcessorNameString", out);
  out.Add("\r\n");

  if (const char* wine = releases::WineVersion()) {
    out.Add("Wine: yes, ").Add(wine).Add("\r\n");
  } else {
    out.Add("Wine: no\r\n");
  }
}

bool OnWine() { return releases::WineVersion() != nullptr; }

}  // namespace kit
