// The machine's description for the report, from the version query, the
// code page, the processor's system information and registry entries, the
// system's folders and time zone, and Wine's own export when Wine is what
// runs the runner.
#include "machine.h"

#include "version_query.h"
#include "suitelib/owners.h"

namespace kit {

namespace {

// The version query, as the rig makes it.
constexpr auto Version = &releases::QueryVersion;

// A text value of HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0, with
// blanks at either end left out; empty when there is none.
void ProcessorValue(const char* name, Text& out) {
  suite::RegKey key;
  constexpr char kProcessor[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProcessor, 0, KEY_READ, key.put())) !=
      ERROR_SUCCESS) {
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

// Whether the user's token holds the Administrators group: "yes", "no", or
// "unknown" when it cannot be read. The security functions are looked up,
// as the 95/98/ME releases' ADVAPI32 has no such calls to import.
const char* Administrator() {
  const HMODULE advapi = GetModuleHandleA("advapi32.dll");
  if (advapi == nullptr) return "unknown";
  using OpenToken = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE*);
  using TokenInformation = BOOL(WINAPI*)(HANDLE, int, void*, DWORD, DWORD*);
  using MakeSid = BOOL(WINAPI*)(SID_IDENTIFIER_AUTHORITY*, BYTE, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                DWORD, void**);
  using SameSid = BOOL(WINAPI*)(void*, void*);
  using DropSid = void*(WINAPI*)(void*);
  const auto look = [advapi](const char* name) { return reinterpret_cast<void*>(GetProcAddress(advapi, name)); };
  const auto openToken = reinterpret_cast<OpenToken>(look("OpenProcessToken"));
  const auto information = reinterpret_cast<TokenInformation>(look("GetTokenInformation"));
  const auto makeSid = reinterpret_cast<MakeSid>(look("AllocateAndInitializeSid"));
  const auto sameSid = reinterpret_cast<SameSid>(look("EqualSid"));
  const auto dropSid = reinterpret_cast<DropSid>(look("FreeSid"));
  if (!openToken || !information || !makeSid || !sameSid || !dropSid) return "unknown";
  HANDLE raw = nullptr;
  if (!openToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return "unknown";
  suite::KernelHandle token(raw);
  // TOKEN_GROUPS: a count, then (SID pointer, attributes) pairs.
  static DWORD groups[1024];
  DWORD size = 0;
  if (!information(token.get(), 2 /* TokenGroups */, groups, sizeof groups, &size)) return "unknown";
  SID_IDENTIFIER_AUTHORITY nt = {{0, 0, 0, 0, 0, 5}};
  void* administrators = nullptr;
  if (!makeSid(&nt, 2, 32 /* built-in domain */, 544 /* administrators */, 0, 0, 0, 0, 0, 0, &administrators)) {
    return "unknown";
  }
  const char* answer = "no";
  const DWORD count = groups[0];
  for (DWORD i = 0; i < count && 1 + 2 * i + 1 < sizeof groups / sizeof groups[0]; ++i) {
    if (sameSid(reinterpret_cast<void*>(static_cast<DWORD_PTR>(groups[1 + 2 * i])), administrators)) {
      answer = "yes";
      break;
    }
  }
  dropSid(administrators);
  return answer;
}

// A folder's line, "NAME folder: PATH".
void FolderLine(const char* name, UINT (WINAPI* query)(char*, UINT), Text& out) {
  char path[MAX_PATH + 1];
  const UINT length = query(path, sizeof path);
  out.Format("%s folder: %s\r\n", name, length > 0 && length < sizeof path ? path : "(unknown)");
}

UINT WINAPI TempFolder(char* path, UINT size) { return GetTempPathA(size, path); }

void TimeZoneLine(Text& out) {
  TIME_ZONE_INFORMATION zone;
  const DWORD state = GetTimeZoneInformation(&zone);
  if (state == 0xFFFFFFFF) {
    out.Add("time zone: unknown\r\n");
    return;
  }
  const bool daylight = state == 2;  // TIME_ZONE_ID_DAYLIGHT
  const LONG bias = zone.Bias + (daylight ? zone.DaylightBias : zone.StandardBias);
  // UTC = local time + bias: the offset from UTC is its negative.
  const LONG offset = -bias;
  const LONG minutes = offset < 0 ? -offset : offset;
  char name[64];
  const int length = WideCharToMultiByte(CP_ACP, 0, daylight ? zone.DaylightName : zone.StandardName, -1, name,
                                         sizeof name, nullptr, nullptr);
  if (length <= 1) Text(name, sizeof name).Add("no name");
  out.Format("time zone: UTC%c%02ld:%02ld (%s, daylight saving time %s)\r\n", offset < 0 ? '-' : '+', minutes / 60,
             minutes % 60, name, daylight ? "now" : state == 1 ? "not now" : "not kept");
}

}  // namespace

void ThisRelease(ReleaseText& out) {
  const OSVERSIONINFOA version = Version();
  const VersionAnswer answer = {version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion,
                                version.dwBuildNumber, version.szCSDVersion};
  DescribeRelease(answer, out);
}

bool IsNtPlatform() { return Version().dwPlatformId == VER_PLATFORM_WIN32_NT; }

void DescribeVersion(Text& out) {
  ReleaseText release;
  ThisRelease(release);
  const OSVERSIONINFOA version = Version();
  out.Format("version %lu.%lu, build %lu, platform %lu (%s)", version.dwMajorVersion, version.dwMinorVersion,
             release.build, version.dwPlatformId,
             version.dwPlatformId == VER_PLATFORM_WIN32_NT        ? "NT"
             : version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? "95, 98, ME"
                                                                  : "other");
}

void DescribeMachine(Text& out) {
  const OSVERSIONINFOA version = Version();
  ReleaseText release;
  ThisRelease(release);
  out.Format("release: %s (%s, version %lu.%lu, build %lu, platform %lu)\r\n",
             release.release ? release.release->name : "other", release.title, version.dwMajorVersion,
             version.dwMinorVersion, release.build, version.dwPlatformId);
  out.Format("service pack: %s\r\n", release.servicePack);

  char computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof computer;
  out.Format("computer: %s\r\n", GetComputerNameA(computer, &size) ? computer : "(unknown)");
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) out.Format("administrator: %s\r\n", Administrator());
  FolderLine("Windows", GetWindowsDirectoryA, out);
  FolderLine("system", GetSystemDirectoryA, out);
  FolderLine("temporary", TempFolder, out);
  TimeZoneLine(out);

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
