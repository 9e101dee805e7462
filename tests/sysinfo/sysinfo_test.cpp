// Release probes under Wine's release emulation, the user's language under
// several locales, and the display queries on the null graphics driver.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "iat_hook.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/sysinfo.h"

namespace {

// Runs a copy of the probe under a name of its own, as the given release
// (empty: Wine's default) with the given environment; gives its answers.
std::map<std::string, std::string> Probe(const std::string& copyName, const std::string& release,
                                         const std::vector<std::string>& environment = {}) {
  std::map<std::string, std::string> answers;
  const std::string folder = suite_test::ScratchFolder("sysinfo_" + copyName);
  const std::string program = folder + "\\" + copyName + ".exe";
  if (!suite_test::CopyFileTo(suite_test::HelperProgram("sysinfo_probe.exe"), program)) return answers;
  suite_test::EmulateRelease(copyName + ".exe", release);
  std::string output;
  const DWORD code = suite_test::RunProgram(program, "", 60000, &output, environment);
  suite_test::EmulateRelease(copyName + ".exe", "");
  if (code != 0) return answers;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    const size_t equals = line.find('=');
    if (equals != std::string::npos) answers[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 1;
  }
  return answers;
}

struct ReleaseCase {
  const char* release;
  const char* win9x;
  const char* nt;
  const char* osr2;
  const char* code;
  const char* major;
  const char* minor;
  const char* platform;
  const char* name;
};

TEST(ReleaseProbes, AnswerForEachEmulatedRelease) {
  const ReleaseCase cases[] = {
      {"win95", "1", "0", "0", "95", "4", "0", "1", "Windows 95"},
      {"win98", "1", "0", "1", "98", "4", "10", "1", "Windows 98"},
      {"winme", "1", "0", "0", "98", "4", "90", "1", "Windows 98"},
      {"nt40", "0", "1", "0", "40", "4", "0", "2", "Windows NT"},
      {"win2k", "0", "1", "0", "2000", "5", "0", "2", "Windows 2000"},
      {"winxp", "0", "1", "0", "2000", "5", "1", "2", "Windows 2000"},
  };
  // A real Windows answers for its own release only: its row is checked.
  const std::string own = suite_test::OnWine() ? std::string() : suite_test::ThisRelease();
  if (!suite_test::OnWine() && own.empty()) GTEST_SKIP() << "not under Wine, and this machine is none of the six releases";
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const ReleaseCase& c = cases[i];
    if (!own.empty() && own != c.release) continue;
    SCOPED_TRACE(suite_test::RowTrace("release", c.release));
    auto a = Probe(std::string("libone_probe_") + c.release, c.release);
    ASSERT_FALSE(a.empty()) << "the probe did not run";
    // Wine's 95 has no service text; a real 95 is OSR2 by its own (" B" or
    // " C", as Windows95ServiceTextsAndTheCache shows).
    std::string osr2 = c.osr2, service = "(Wine's)";
    if (own == "win95") {
      OSVERSIONINFOA version{};
      version.dwOSVersionInfoSize = sizeof version;
      GetVersionExA(&version);
      service = std::string("\"") + version.szCSDVersion + "\"";
      osr2 = lstrcmpiA(version.szCSDVersion, " B") == 0 || lstrcmpiA(version.szCSDVersion, " C") == 0 ? "1" : "0";
    }
    SCOPED_TRACE("service text " + service);
    EXPECT_EQ(c.win9x, a["win9x"]);
    EXPECT_EQ(c.nt, a["nt"]);
    EXPECT_EQ(osr2, a["osr2"]);
    EXPECT_EQ(osr2, a["osr2cache"]);
    EXPECT_EQ("1", a["fill"]);
    EXPECT_EQ(c.code, a["code"]);
    EXPECT_EQ(c.major, a["major"]);
    EXPECT_EQ(c.minor, a["minor"]);
    EXPECT_EQ(c.platform, a["platform"]);
    EXPECT_NE("0", a["build"]) << "build number copied";
    EXPECT_EQ(c.name, a["release"]);
  }
}

// GetVersionExA as a test wants it answered, counted.
int g_versionCalls = 0;
BOOL g_versionOk = TRUE;
OSVERSIONINFOA g_version = {};

BOOL WINAPI FakeGetVersionExA(OSVERSIONINFOA* info) {
  ++g_versionCalls;
  if (!g_versionOk) return FALSE;
  std::memcpy(reinterpret_cast<char*>(info) + sizeof info->dwOSVersionInfoSize,
              reinterpret_cast<const char*>(&g_version) + sizeof info->dwOSVersionInfoSize,
              sizeof g_version - sizeof info->dwOSVersionInfoSize);
  return TRUE;
}

void Answer(BOOL ok, DWORD platform, DWORD major, DWORD minor, DWORD build, const char* service) {
  g_versionOk = ok;
  std::memset(&g_version, 0, sizeof g_version);
  g_version.dwPlatformId = platform;
  g_version.dwMajorVersion = major;
  g_version.dwMinorVersion = minor;
  g_version.dwBuildNumber = build;
  lstrcpynA(g_version.szCSDVersion, service, sizeof g_version.szCSDVersion);
}

TEST(ReleaseProbes, Windows95ServiceTextsAndTheCache) {
  const struct {
    DWORD minor;
    const char* service;
    int osr2;
  } cases[] = {
      {0, " B", 1}, {0, " b", 1}, {0, " C", 1}, {0, " c", 1}, {0, " A", 0},  {0, "B", 0},
      {0, " B ", 0}, {0, "", 0},  {10, "", 1},  {10, " A ", 1}, {90, " B", 0},
  };
  iat::Replacement hook("KERNEL32.dll", "GetVersionExA", reinterpret_cast<void*>(&FakeGetVersionExA));
  ASSERT_TRUE(hook.installed());
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("minor", cases[i].minor, "service", cases[i].service));
    Osr2Cache = -1;
    g_versionCalls = 0;
    Answer(TRUE, 1, 4, cases[i].minor, 950, cases[i].service);
    EXPECT_EQ(cases[i].osr2, IsWin98OrOsr2());
    EXPECT_EQ(cases[i].osr2, Osr2Cache);
    // Later calls answer from the cache.
    Answer(TRUE, 1, 4, cases[i].osr2 ? 90 : 10, 950, "");
    EXPECT_EQ(cases[i].osr2, IsWin98OrOsr2());
    EXPECT_EQ(1, g_versionCalls);
  }
  // A failed query answers 0, stored.
  Osr2Cache = -1;
  Answer(FALSE, 1, 4, 10, 0, "");
  EXPECT_EQ(0, IsWin98OrOsr2());
  EXPECT_EQ(0, Osr2Cache);
  EXPECT_EQ(0, IsWin9xPlatform());
  EXPECT_EQ(0, IsNtPlatform());
  Osr2Cache = -1;
}

TEST(ReleaseProbes, PlatformProbesAskTheSystemOnEveryCall) {
  // Consecutive answers that differ: a probe that kept an earlier answer
  // gives the wrong one.
  const struct {
    BOOL ok;
    DWORD platform;
    int win9x, nt;
  } cases[] = {
      {TRUE, 1, 1, 0}, {TRUE, 2, 0, 1}, {TRUE, 1, 1, 0}, {TRUE, 0, 0, 0},
      {TRUE, 2, 0, 1}, {FALSE, 2, 0, 0}, {TRUE, 3, 0, 0}, {TRUE, 2, 0, 1},
  };
  iat::Replacement hook("KERNEL32.dll", "GetVersionExA", reinterpret_cast<void*>(&FakeGetVersionExA));
  ASSERT_TRUE(hook.installed());
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("row", i, "ok", cases[i].ok != FALSE, "platform", cases[i].platform));
    Answer(cases[i].ok, cases[i].platform, cases[i].platform == 2 ? 5 : 4, 10, 0, "");
    g_versionCalls = 0;
    EXPECT_EQ(cases[i].win9x, IsWin9xPlatform());
    EXPECT_EQ(cases[i].nt, IsNtPlatform());
    EXPECT_EQ(2, g_versionCalls);
  }
}

TEST(ReleaseProbes, FillOsInfoCopiesTheRecordAndPicksTheCode) {
  const struct {
    BOOL ok;
    DWORD platform, major, minor, build;
    int result, code;
    const char* name;
  } cases[] = {
      {TRUE, 0, 3, 10, 7, 1, 31, "Windows 3.1"},
      {TRUE, 1, 4, 0, 950, 1, 95, "Windows 95"},
      {TRUE, 1, 4, 10, 0x040A08AE, 1, 98, "Windows 98"},
      {TRUE, 2, 4, 0, 1381, 1, 40, "Windows NT"},
      {TRUE, 2, 6, 1, 7601, 1, 2000, "Windows 2000"},
      {TRUE, 3, 1, 0, 5, 1, 98, "Windows Unknown"},
      {FALSE, 2, 5, 1, 2600, 0, 31, "Windows 3.1"},  // the cleared record
  };
  iat::Replacement hook("KERNEL32.dll", "GetVersionExA", reinterpret_cast<void*>(&FakeGetVersionExA));
  ASSERT_TRUE(hook.installed());
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("ok", cases[i].ok != FALSE, "platform", cases[i].platform, "major",
                                      cases[i].major, "minor", cases[i].minor, "build", cases[i].build));
    PlatformFamilyCache = -1;
    Answer(cases[i].ok, cases[i].platform, cases[i].major, cases[i].minor, cases[i].build, "");
    std::memset(&OsInfo, 0xbd, sizeof OsInfo);
    EXPECT_EQ(cases[i].result, FillOsInfo());
    EXPECT_EQ(cases[i].code, OsInfo.osCode);
    EXPECT_EQ(cases[i].ok ? cases[i].major : 0u, OsInfo.majorVersion);
    EXPECT_EQ(cases[i].ok ? cases[i].minor : 0u, OsInfo.minorVersion);
    EXPECT_EQ(cases[i].ok ? cases[i].build : 0u, OsInfo.buildNumber);
    EXPECT_EQ(cases[i].ok ? cases[i].platform : 0u, OsInfo.platformId);
    EXPECT_STREQ(cases[i].name, OsReleaseName());
  }
  PlatformFamilyCache = -1;
}

// --- display -------------------------------------------------------------

// Device contexts made and deleted through the test program's imports.
std::vector<std::string> g_dcNames;  // "driver|device" of every CreateDCA
std::vector<HDC> g_dcsMade;
std::vector<HDC> g_dcsDeleted;
decltype(&CreateDCA) g_realCreateDc;
decltype(&DeleteDC) g_realDeleteDc;

HDC WINAPI RecordCreateDc(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* mode) {
  g_dcNames.push_back(std::string(driver ? driver : "-") + "|" + (device ? device : "-"));
  HDC dc = g_realCreateDc(driver, device, port, mode);
  if (dc) g_dcsMade.push_back(dc);
  return dc;
}

BOOL WINAPI RecordDeleteDc(HDC dc) {
  g_dcsDeleted.push_back(dc);
  return g_realDeleteDc(dc);
}

// CreateDCA that gives no context at all, recorded like the real one.
HDC WINAPI RefuseCreateDc(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA*) {
  g_dcNames.push_back(std::string(driver ? driver : "-") + "|" + (device ? device : "-"));
  return nullptr;
}

// GetDeviceCaps answering for a display of 4 planes of 8 bits each, 640 by
// 480 (Wine's displays have one plane, so a depth of bits alone would pass
// on them).
int WINAPI FakeDeviceCaps(HDC, int index) {
  switch (index) {
    case PLANES: return 4;
    case BITSPIXEL: return 8;
    case HORZRES: return 640;
    case VERTRES: return 480;
    default: return -7;
  }
}

class DisplayQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    g_realCreateDc = reinterpret_cast<decltype(g_realCreateDc)>(create_.original());
    g_realDeleteDc = reinterpret_cast<decltype(g_realDeleteDc)>(delete_.original());
    ASSERT_TRUE(create_.installed() && delete_.installed());
    Clear();
  }
  void TearDown() override { PlatformFamilyCache = -1; }
  static void Clear() {
    g_dcNames.clear();
    g_dcsMade.clear();
    g_dcsDeleted.clear();
  }
  iat::Replacement create_{"GDI32.dll", "CreateDCA", reinterpret_cast<void*>(&RecordCreateDc)};
  iat::Replacement delete_{"GDI32.dll", "DeleteDC", reinterpret_cast<void*>(&RecordDeleteDc)};
};

TEST_F(DisplayQueries, DepthAndResolutionOfTheDisplay) {
  HDC own = g_realCreateDc("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, own);
  const int depth = GetDeviceCaps(own, PLANES) * GetDeviceCaps(own, BITSPIXEL);
  const int width = GetDeviceCaps(own, HORZRES);
  const int height = GetDeviceCaps(own, VERTRES);
  g_realDeleteDc(own);
  ASSERT_GT(depth, 0);
  ASSERT_GT(width, 0);

  const struct {
    int code;
    int value;
  } cases[] = {{DISPLAY_COLOR_DEPTH, depth}, {DISPLAY_HORZ_RES, width}, {DISPLAY_VERT_RES, height},
               {1199, 0},  {1203, 0},  {0, 0}, {-1, 0}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("code", cases[i].code));
    Clear();
    EXPECT_EQ(cases[i].value, GetDisplayCaps(cases[i].code));
    ASSERT_EQ(1u, g_dcsMade.size());
    EXPECT_EQ(g_dcsMade, g_dcsDeleted) << "the context made is deleted";
  }
}

TEST_F(DisplayQueries, CapabilitiesAsTheDeviceAnswersThem) {
  iat::Replacement caps("GDI32.dll", "GetDeviceCaps", reinterpret_cast<void*>(&FakeDeviceCaps));
  ASSERT_TRUE(caps.installed());
  const struct {
    int code;
    int value;
  } cases[] = {{DISPLAY_COLOR_DEPTH, 32}, {DISPLAY_HORZ_RES, 640}, {DISPLAY_VERT_RES, 480}, {1203, 0}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("code", cases[i].code));
    EXPECT_EQ(cases[i].value, GetDisplayCaps(cases[i].code));
  }
}

TEST_F(DisplayQueries, WithoutAnyContextEveryCapabilityIsZero) {
  iat::Replacement refuse("GDI32.dll", "CreateDCA", reinterpret_cast<void*>(&RefuseCreateDc));
  ASSERT_TRUE(refuse.installed());
  for (int code : {int(DISPLAY_COLOR_DEPTH), int(DISPLAY_HORZ_RES), int(DISPLAY_VERT_RES), 1203}) {
    SCOPED_TRACE(suite_test::RowTrace("code", code));
    Clear();
    EXPECT_EQ(0, GetDisplayCaps(code));
    EXPECT_EQ(0, GetNumberedDisplayCaps(code, 3));
    EXPECT_EQ(4u, g_dcNames.size()) << "both tries for each display";
    EXPECT_TRUE(g_dcsDeleted.empty());
  }
}

TEST_F(DisplayQueries, DisplayNamesAndTheOrderOfTheTwoTries) {
  const struct {
    int family;  // PlatformFamilyCache: 98 asks for the device form first
    int number;
    const char* first;
    const char* second;
  } cases[] = {
      {0, 0, "Display1|-", "-|Display1"},   {0, 1, "Display1|-", "-|Display1"},
      {0, 5, "Display1|-", "-|Display1"},   {0, -3, "Display1|-", "-|Display1"},
      {0, 2, "Display2|-", "-|Display2"},   {0, 4, "Display4|-", "-|Display4"},
      {98, 0, "-|Display1", "Display1|-"},  {98, 3, "-|Display3", "Display3|-"},
      {95, 5, "Display1|-", "-|Display1"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("family", cases[i].family, "number", cases[i].number));
    PlatformFamilyCache = cases[i].family;
    Clear();
    GetNumberedDisplayCaps(DISPLAY_HORZ_RES, cases[i].number);
    ASSERT_FALSE(g_dcNames.empty());
    EXPECT_EQ(cases[i].first, g_dcNames[0]);
    // The second try only when the first gave no context.
    if (g_dcsMade.empty() || g_dcNames.size() == 2) {
      ASSERT_EQ(2u, g_dcNames.size());
      EXPECT_EQ(cases[i].second, g_dcNames[1]);
    }
    EXPECT_LE(g_dcsMade.size(), 1u);
    EXPECT_EQ(g_dcsMade, g_dcsDeleted);
  }
  // "Display" itself, driver form first on this (NT) system.
  PlatformFamilyCache = 0;
  Clear();
  EXPECT_GT(GetDisplayCaps(DISPLAY_HORZ_RES), 0);
  ASSERT_FALSE(g_dcNames.empty());
  EXPECT_EQ("Display|-", g_dcNames[0]);
}

TEST(DisplayDevices, AsTheSystemListsThem) {
  // Looked up, as the library does: NT 4.0 and Windows 95 lack it (what the
  // library answers then is CompatibilityAnswerWithoutMultipleMonitorFunctions).
  const auto enumerate = reinterpret_cast<decltype(&EnumDisplayDevicesA)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "EnumDisplayDevicesA")));
  if (enumerate == nullptr) GTEST_SKIP() << "USER32 has no EnumDisplayDevicesA here (NT 4.0)";
  int listed = 0;
  for (DWORD index = 0; index < 10; ++index) {
    // The record of 98 and ME, which take no other (Wine takes any), in
    // room for the later one.
    DISPLAY_DEVICEA device;
    std::memset(&device, 0, sizeof device);
    device.cb = offsetof(DISPLAY_DEVICEA, StateFlags) + sizeof device.StateFlags;
    const bool there = enumerate(nullptr, index, &device, 0) != 0;
    if (there && index < 8) ++listed;
    char name[40], text[140];
    std::memset(name, 0xbd, sizeof name);
    std::memset(text, 0xbd, sizeof text);
    const bool hasName = there && device.DeviceName[0];
    const bool hasText = there && device.DeviceString[0];
    EXPECT_EQ(hasName ? 1 : 0, GetDisplayDeviceName(index, name)) << "index " << index;
    EXPECT_EQ(hasText ? 1 : 0, GetDisplayDeviceString(index, text)) << "index " << index;
    if (hasName) {
      EXPECT_STREQ(device.DeviceName, name) << "index " << index;
    } else {
      EXPECT_EQ(char(0xbd), name[0]) << "index " << index;
    }
    if (hasText) {
      EXPECT_STREQ(device.DeviceString, text) << "index " << index;
    } else {
      EXPECT_EQ(char(0xbd), text[0]) << "index " << index;
    }
    for (size_t b = 32; b < sizeof name; ++b) ASSERT_EQ(char(0xbd), name[b]);
    for (size_t b = 128; b < sizeof text; ++b) ASSERT_EQ(char(0xbd), text[b]);
  }
  EXPECT_GE(listed, 1);
  EXPECT_EQ(listed, CountDisplayDevices());
}

// GetProcAddress that pretends USER32 lacks one multiple-monitor function.
decltype(&GetProcAddress) g_realGetProcAddress;
FARPROC WINAPI WithoutMonitorFromRect(HMODULE module, LPCSTR name) {
  if (HIWORD(reinterpret_cast<ULONG_PTR>(name)) && std::strcmp(name, "MonitorFromRect") == 0) return nullptr;
  return g_realGetProcAddress(module, name);
}

// EnumDisplayDevicesA as the library finds it: the record's size field of
// each enquiry recorded, the call passed on. Wine takes a record of any
// size; 98/ME and NT 4.0 take only their own 168 bytes.
std::vector<DWORD> g_recordSizes;
decltype(&EnumDisplayDevicesA) g_realEnumDisplayDevices;
BOOL WINAPI RecordEnumDisplayDevices(LPCSTR device, DWORD index, PDISPLAY_DEVICEA record, DWORD flags) {
  g_recordSizes.push_back(record->cb);
  return g_realEnumDisplayDevices(device, index, record, flags);
}
FARPROC WINAPI WithRecordingEnumerator(HMODULE module, LPCSTR name) {
  FARPROC found = g_realGetProcAddress(module, name);
  if (found && HIWORD(reinterpret_cast<ULONG_PTR>(name)) && std::strcmp(name, "EnumDisplayDevicesA") == 0) {
    g_realEnumDisplayDevices = reinterpret_cast<decltype(g_realEnumDisplayDevices)>(reinterpret_cast<void*>(found));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RecordEnumDisplayDevices));
  }
  return found;
}

TEST(DisplayDevices, EveryEnquiryHandsTheRecordOf168Bytes) {
  // The functions are looked up once, at the first enquiry of this process.
  if (!suite_test::AloneInThisProcess()) return;
  iat::Replacement hook("KERNEL32.dll", "GetProcAddress", reinterpret_cast<void*>(&WithRecordingEnumerator));
  ASSERT_TRUE(hook.installed());
  g_realGetProcAddress = reinterpret_cast<decltype(g_realGetProcAddress)>(hook.original());
  char name[40], text[140];
  CountDisplayDevices();
  GetDisplayDeviceName(0, name);
  GetDisplayDeviceString(0, text);
  ASSERT_EQ(10u, g_recordSizes.size());
  for (size_t i = 0; i < g_recordSizes.size(); ++i) EXPECT_EQ(168u, g_recordSizes[i]) << "enquiry " << i;
}

TEST(DisplayDevices, CompatibilityAnswerWithoutMultipleMonitorFunctions) {
  // The functions are looked up once, at the first enquiry of this process.
  if (!suite_test::AloneInThisProcess()) return;
  iat::Replacement hook("KERNEL32.dll", "GetProcAddress", reinterpret_cast<void*>(&WithoutMonitorFromRect));
  ASSERT_TRUE(hook.installed());
  g_realGetProcAddress = reinterpret_cast<decltype(g_realGetProcAddress)>(hook.original());
  EXPECT_EQ(1, CountDisplayDevices());
  char name[40], text[140];
  EXPECT_EQ(1, GetDisplayDeviceName(0, name));
  EXPECT_STREQ("DISPLAY", name);
  EXPECT_EQ(1, GetDisplayDeviceString(0, text));
  EXPECT_STREQ("DISPLAY", text);
  std::memset(name, 0xbd, sizeof name);
  EXPECT_EQ(0, GetDisplayDeviceName(1, name));
  EXPECT_EQ(char(0xbd), name[0]);
}

// A device list that Wine never gives: devices without a name or a
// description, and devices in every state, with gaps. Handed to the library
// in place of USER32's EnumDisplayDevicesA; the lookups of the seven
// multiple-monitor functions are counted.
struct ListedDevice {
  bool there;
  const char* name;
  const char* description;
  DWORD stateFlags;
};
const ListedDevice kListedDevices[] = {
    {true, "\\\\.\\DISPLAY1", "Card One", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE},
    {true, "", "Card Two", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP},
    {true, "\\\\.\\DISPLAY3", "", 0},
    {false, nullptr, nullptr, 0},
    {true, "\\\\.\\DISPLAYV1", "Mirror", DISPLAY_DEVICE_MIRRORING_DRIVER},
    {true, "\\\\.\\DISPLAY6", "Card Six", 0},  // not attached
    {false, nullptr, nullptr, 0},
    {true, "\\\\.\\DISPLAY8", "Card Eight", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP},
    {true, "\\\\.\\DISPLAY9", "Card Nine", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP},  // past the eight asked
};
std::map<std::string, int> g_monitorLookups;
int g_oddEnquiries = 0;  // with a device name, flags or a record size of another kind

BOOL WINAPI ListedEnumDisplayDevices(LPCSTR device, DWORD index, PDISPLAY_DEVICEA record, DWORD flags) {
  if (device != nullptr || flags != 0 || record->cb != 168) ++g_oddEnquiries;
  if (index >= sizeof kListedDevices / sizeof kListedDevices[0] || !kListedDevices[index].there) return FALSE;
  const ListedDevice& listed = kListedDevices[index];
  lstrcpynA(record->DeviceName, listed.name, sizeof record->DeviceName);
  lstrcpynA(record->DeviceString, listed.description, sizeof record->DeviceString);
  record->StateFlags = listed.stateFlags;
  return TRUE;
}

FARPROC WINAPI WithListedDevices(HMODULE module, LPCSTR name) {
  FARPROC found = g_realGetProcAddress(module, name);
  if (!HIWORD(reinterpret_cast<ULONG_PTR>(name))) return found;
  for (const char* function : {"GetSystemMetrics", "MonitorFromWindow", "MonitorFromRect", "MonitorFromPoint",
                               "EnumDisplayMonitors", "GetMonitorInfoA", "EnumDisplayDevicesA"}) {
    if (std::strcmp(name, function) == 0) ++g_monitorLookups[name];
  }
  if (found && std::strcmp(name, "EnumDisplayDevicesA") == 0)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ListedEnumDisplayDevices));
  return found;
}

TEST(DisplayDevices, NamesAndDescriptionsAndTheCountOfAListTheSystemGives) {
  // The functions are looked up once, at the first enquiry of this process.
  if (!suite_test::AloneInThisProcess()) return;
  iat::Replacement hook("KERNEL32.dll", "GetProcAddress", reinterpret_cast<void*>(&WithListedDevices));
  ASSERT_TRUE(hook.installed());
  g_realGetProcAddress = reinterpret_cast<decltype(g_realGetProcAddress)>(hook.original());

  // Every device listed among the eight indexes asked counts, whatever its
  // state, past the gaps.
  EXPECT_EQ(6, CountDisplayDevices());
  for (DWORD index = 0; index < 10; ++index) {
    const bool there = index < sizeof kListedDevices / sizeof kListedDevices[0] && kListedDevices[index].there;
    const bool hasName = there && kListedDevices[index].name[0];
    const bool hasText = there && kListedDevices[index].description[0];
    SCOPED_TRACE(suite_test::RowTrace("index", index));
    char name[40], text[140];
    std::memset(name, 0xbd, sizeof name);
    std::memset(text, 0xbd, sizeof text);
    EXPECT_EQ(hasName ? 1 : 0, GetDisplayDeviceName(index, name));
    EXPECT_EQ(hasText ? 1 : 0, GetDisplayDeviceString(index, text));
    if (hasName) {
      EXPECT_STREQ(kListedDevices[index].name, name);
    } else {
      EXPECT_EQ(char(0xbd), name[0]) << "output untouched";
    }
    if (hasText) {
      EXPECT_STREQ(kListedDevices[index].description, text);
    } else {
      EXPECT_EQ(char(0xbd), text[0]) << "output untouched";
    }
  }
  EXPECT_EQ(6, CountDisplayDevices());
  EXPECT_EQ(0, g_oddEnquiries);

  // 36 enquiries, one lookup of each function.
  ASSERT_EQ(7u, g_monitorLookups.size());
  for (const auto& lookup : g_monitorLookups) EXPECT_EQ(1, lookup.second) << lookup.first;
}

// An enumerator that answers with the whole later record (424 bytes, the
// hardware identifier and the driver key filled to their ends) whatever the
// record's size field says, as some implementations and drivers do. The
// size field it was handed is kept.
std::vector<DWORD> g_sizesHanded;
BOOL WINAPI LaterRecordEnumDisplayDevices(LPCSTR, DWORD index, PDISPLAY_DEVICEA record, DWORD) {
  g_sizesHanded.push_back(record->cb);
  if (index >= 2) return FALSE;
  DISPLAY_DEVICEA later;
  std::memset(&later, 0, sizeof later);
  later.cb = sizeof later;
  // The longest texts the old record's fields hold, NUL in the last byte.
  std::memset(later.DeviceName, index == 0 ? 'N' : 'n', sizeof later.DeviceName - 1);
  std::memset(later.DeviceString, index == 0 ? 'S' : 's', sizeof later.DeviceString - 1);
  later.StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
  for (size_t i = 0; i < sizeof later.DeviceID; ++i) later.DeviceID[i] = "PCI\\VEN_1234&DEV_5678&"[i % 22];
  std::memset(later.DeviceKey, 'K', sizeof later.DeviceKey);
  std::memcpy(record, &later, sizeof later);
  return TRUE;
}

FARPROC WINAPI WithLaterRecordEnumerator(HMODULE module, LPCSTR name) {
  FARPROC found = g_realGetProcAddress(module, name);
  if (found && HIWORD(reinterpret_cast<ULONG_PTR>(name)) && std::strcmp(name, "EnumDisplayDevicesA") == 0)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&LaterRecordEnumDisplayDevices));
  return found;
}

TEST(DisplayDevices, AnEnumeratorThatWritesTheLaterRecordOverrunsNothing) {
  // The functions are looked up once, at the first enquiry of this process.
  if (!suite_test::AloneInThisProcess()) return;
  iat::Replacement hook("KERNEL32.dll", "GetProcAddress", reinterpret_cast<void*>(&WithLaterRecordEnumerator));
  ASSERT_TRUE(hook.installed());
  g_realGetProcAddress = reinterpret_cast<decltype(g_realGetProcAddress)>(hook.original());

  EXPECT_EQ(2, CountDisplayDevices());
  const struct {
    unsigned index;
    int found;
    char nameByte;
    char textByte;
  } cases[] = {{0, 1, 'N', 'S'}, {1, 1, 'n', 's'}, {2, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(suite_test::RowTrace("index", c.index));
    char name[40], text[140];
    std::memset(name, 0xbd, sizeof name);
    std::memset(text, 0xbd, sizeof text);
    EXPECT_EQ(c.found, GetDisplayDeviceName(c.index, name));
    EXPECT_EQ(c.found, GetDisplayDeviceString(c.index, text));
    if (c.found) {
      EXPECT_EQ(std::string(31, c.nameByte), name);
      EXPECT_EQ(std::string(127, c.textByte), text);
    } else {
      EXPECT_EQ(char(0xbd), name[0]) << "output untouched";
      EXPECT_EQ(char(0xbd), text[0]) << "output untouched";
    }
    // Nothing of the later fields reaches the outputs past the old fields.
    for (size_t b = 32; b < sizeof name; ++b) ASSERT_EQ(char(0xbd), name[b]) << "name byte " << b;
    for (size_t b = 128; b < sizeof text; ++b) ASSERT_EQ(char(0xbd), text[b]) << "text byte " << b;
  }
  // The old releases' record size all the same.
  ASSERT_EQ(14u, g_sizesHanded.size());
  for (size_t i = 0; i < g_sizesHanded.size(); ++i) EXPECT_EQ(168u, g_sizesHanded[i]) << "enquiry " << i;
}

}  // namespace
