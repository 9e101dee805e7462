// Wine behaviours that other tests rely on, each shown on its own. When a
// Wine upgrade changes one, its test here fails first, and its message names
// the tests that rely on it and what to revisit there.
#include <gtest/gtest.h>

#include <tlhelp32.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/owners.h"

namespace {

using suite_test::RowTrace;

std::string Revisit(const char* reliedOnBy, const char* what) {
  return std::string("\n  relied on by: ") + reliedOnBy + "\n  revisit: " + what;
}

// Under the null graphics driver "Display" names the display as driver or
// device; "Display1" names nothing.
TEST(WineFacts, DisplayGivesADeviceContextDisplay1None) {
  const std::string why = Revisit(
      "DisplayQueries.DisplayNamesAndTheOrderOfTheTwoTries, DisplayQueries.DepthAndResolutionOfTheDisplay",
      "those tests expect the numbered names to fail over to their second try and \"Display\" to answer");
  const struct {
    const char* driver;
    const char* device;
    bool context;
  } cases[] = {{"Display", nullptr, true}, {nullptr, "Display", true}, {"DISPLAY", nullptr, true},
               {"Display1", nullptr, false}, {nullptr, "Display1", false}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const suite::CreatedDc dc(CreateDCA(cases[i].driver, cases[i].device, nullptr, nullptr));
    EXPECT_EQ(cases[i].context, dc.get() != nullptr)
        << RowTrace("driver", cases[i].driver, "device", cases[i].device) << why;
  }
}

// Wine 8 makes neither junctions nor symbolic links.
TEST(WineFacts, NoJunctionsOrSymbolicLinks) {
  const std::string why = Revisit("Cleanup.NothingIsDeletedThroughALink",
                                  "that test fakes the link attribute; with real links it can make a junction");
  const std::string folder = suite_test::ScratchFolder("wine_fact_links");
  const std::string junction = folder + "\\junction";
  ASSERT_TRUE(CreateDirectoryA(junction.c_str(), nullptr));
  suite::FileHandle handle(CreateFileA(junction.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  ASSERT_NE(INVALID_HANDLE_VALUE, handle.get());
  // A mount-point reparse buffer pointing at the folder itself.
  const std::wstring target = L"\\??\\C:\\windows";
  std::vector<BYTE> buffer(1024);
  auto* header = reinterpret_cast<DWORD*>(buffer.data());
  header[0] = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD targetBytes = static_cast<WORD>(target.size() * 2);
  WORD* fields = reinterpret_cast<WORD*>(buffer.data() + 8);
  fields[0] = 0;                                  // substitute name offset
  fields[1] = targetBytes;                        // substitute name length
  fields[2] = static_cast<WORD>(targetBytes + 2);  // print name offset
  fields[3] = 0;                                  // print name length
  std::memcpy(buffer.data() + 16, target.c_str(), targetBytes);
  const WORD dataLength = static_cast<WORD>(8 + targetBytes + 4);
  reinterpret_cast<WORD*>(buffer.data())[2] = dataLength;
  DWORD returned = 0;
  EXPECT_FALSE(DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(), 8 + dataLength, nullptr, 0, &returned,
                               nullptr))
      << "a junction was made" << why;
  handle.reset();
  EXPECT_EQ(0u, GetFileAttributesA(junction.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) << why;

  using CreateLink = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
  const auto createLink = reinterpret_cast<CreateLink>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateSymbolicLinkA")));
  ASSERT_NE(nullptr, createLink) << why;
  const std::string link = folder + "\\link";
  EXPECT_TRUE(createLink(link.c_str(), junction.c_str(), 1 /* a folder */)) << why;
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(link.c_str())) << "a symbolic link was made" << why;
  suite_test::RemoveTree(folder);
}

// A text stored without its NUL gets one from Wine.
TEST(WineFacts, RegSetValueExAddsTheNulAfterText) {
  const std::string why =
      Revisit("RegistryHelpers.WritersCreateKeysAndStoreTextsWithoutTheirNul, TimeStamps.LatestUpdateDateRecordsAndReadsBack",
              "those tests read the length from the request, not the stored data, and store 260 characters "
              "followed by a non-NUL byte");
  const char* kKey = "Software\\Haldrun\\WineFactNul";
  suite::RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(key, RegCreateKeyA(HKEY_CURRENT_USER, kKey, key.put())));
  const struct {
    DWORD type;
    const char* data;
    DWORD size;
    DWORD stored;
  } cases[] = {{REG_SZ, "abc", 3, 4}, {REG_EXPAND_SZ, "abc", 3, 4}, {REG_SZ, "abc", 4, 4}, {REG_BINARY, "abc", 3, 3}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const DWORD type = cases[i].type;
    SCOPED_TRACE(RowTrace("type", type == REG_SZ ? "REG_SZ" : type == REG_EXPAND_SZ ? "REG_EXPAND_SZ" : "REG_BINARY",
                          "data", cases[i].data, "size", cases[i].size));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.get(), "text", 0, cases[i].type,
                                            reinterpret_cast<const BYTE*>(cases[i].data), cases[i].size));
    char data[16];
    std::memset(data, 0xbd, sizeof data);
    DWORD size = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(key.get(), "text", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size));
    EXPECT_EQ(cases[i].stored, size) << why;
    if (cases[i].stored == 4) {
      EXPECT_EQ(0, data[3]) << why;
    }
  }
  key.reset();
  suite_test::DeleteRegistryTree(HKEY_CURRENT_USER, kKey);
}

// A key's access list holds for the prefix's user, an administrator, too:
// read access for everybody refuses an open for writing.
TEST(WineFacts, KeyAccessListsAreEnforced) {
  const std::string why = Revisit("InstallerExample.WithoutRightsOnNtChangesNothing",
                                  "that test stands in for a limited user by a key that everybody may only read");
  const char* kKey = "Software\\Haldrun\\WineFactAccess";
  suite_test::DeleteRegistryTree(HKEY_CURRENT_USER, kKey);
  suite::RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(key, RegCreateKeyA(HKEY_CURRENT_USER, kKey, key.put())));
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everybody = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everybody));
  alignas(DWORD) BYTE buffer[256];
  PACL acl = reinterpret_cast<PACL>(buffer);
  ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everybody));
  FreeSid(everybody);
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &descriptor));
  key.reset();

  suite::RegKey reader, writer;
  EXPECT_EQ(ERROR_SUCCESS,
            suite::KeepIfSucceeded(reader, RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, reader.put())))
      << why;
  EXPECT_EQ(ERROR_ACCESS_DENIED,
            suite::KeepIfSucceeded(writer, RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, writer.put())))
      << why;

  // Everybody may do everything again (a null list), so that the key can go.
  ASSERT_EQ(ERROR_SUCCESS,
            suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, WRITE_DAC, key.put())));
  SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
  EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &descriptor));
  key.reset();
  suite_test::DeleteRegistryTree(HKEY_CURRENT_USER, kKey);
}

// The native key query names an open key (the registry API has no call for
// it); the refusal model tells keys apart by it.
TEST(WineFacts, NtQueryKeyNamesAnOpenKey) {
  const std::string why = Revisit("RefusalModel.*, RefusedWrites.*",
                                  "tests/support/registry_refusal.cpp: KeyPath, or track the keys the program opens");
  suite::RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(key, RegCreateKeyA(HKEY_LOCAL_MACHINE,
                                                                     "Software\\Haldrun\\WineFactName", key.put())));
  using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query =
      reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryKey")));
  ASSERT_NE(nullptr, query) << why;
  union {
    ULONG length;
    BYTE bytes[1024];
  } info;
  ULONG needed = 0;
  ASSERT_EQ(0, query(key.get(), 3 /* KeyNameInformation */, &info, sizeof info, &needed)) << why;
  const std::wstring name(reinterpret_cast<const wchar_t*>(info.bytes + sizeof(ULONG)), info.length / 2);
  EXPECT_EQ(0, lstrcmpiW(name.c_str(), L"\\REGISTRY\\MACHINE\\Software\\Haldrun\\WineFactName")) << why;
  key.reset();
  suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\Haldrun\\WineFactName");
}

// Runs a copy of the fact probe under a file name of its own, as the given
// release (empty: none set); gives what it printed for kind.
std::string ProbeAs(const std::string& copyName, const std::string& release, const char* kind) {
  const std::string folder = suite_test::ScratchFolder("wine_fact_" + copyName);
  const std::string program = folder + "\\" + copyName + ".exe";
  if (!suite_test::CopyFileTo(suite_test::HelperProgram("fact_probe.exe"), program)) return "no copy";
  if (!release.empty()) suite_test::EmulateRelease(copyName + ".exe", release);
  std::string output;
  const DWORD code = suite_test::RunProgram(program, kind, 60000, &output);
  if (!release.empty()) suite_test::EmulateRelease(copyName + ".exe", "");
  suite_test::RemoveTree(folder);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return code == 0 ? output : "exit code " + std::to_string(code);
}

// AppDefaults\NAME.exe\Version makes programs of that file name, and only
// those, report the release: major.minor.platform.
TEST(WineFacts, ReleaseEmulationPerProgramFileName) {
  const std::string why = Revisit(
      "ReleaseProbes.*, Restarter.ActsOnlyOnWindows98AndMe, PlatformFamilyProbe.RealSystemIsAskedOnce, the restart "
      "demo",
      "suite_test::EmulateRelease and the versions those tests expect (Wine's default was 6.1, Windows 7)");
  const struct {
    const char* release;
    const char* reported;
  } cases[] = {{"win95", "4.0.1"}, {"win98", "4.10.1"}, {"winme", "4.90.1"}, {"nt40", "4.0.2"},
               {"win2k", "5.0.2"}, {"winxp", "5.1.2"}, {"", "6.1.2"}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(cases[i].reported, ProbeAs(std::string("wf_release_") + std::to_string(i), cases[i].release, "version"))
        << RowTrace("release", cases[i].release) << why;
}

// A named mutex that one process holds is seen by the others of the prefix,
// and its name goes with its last handle.
TEST(WineFacts, NamedMutexesAreSharedAcrossProcesses) {
  const std::string why = Revisit("RestarterGuard.*",
                                  "those tests hold the restarter's mutex in a helper process to stop a copy");
  const char* kName = "WineFactSharedMutex";
  suite_test::Child holder;
  ASSERT_TRUE(holder.Start(suite_test::HelperProgram("fakeproc.exe"), std::string("--mutex ") + kName + " --own"));
  const auto opened = [kName] {
    return suite::KernelHandle(OpenMutexA(SYNCHRONIZE, FALSE, kName)).valid();
  };
  EXPECT_TRUE(suite_test::WaitUntil(opened, 10000)) << why;
  holder.Kill();
  EXPECT_FALSE(opened()) << "the name outlived its holder" << why;
}

// Toolhelp lists a process by its bare file name (95/98/ME give full paths).
TEST(WineFacts, ToolhelpListsBareFileNames) {
  const std::string why = Revisit("ShellRestart.TerminatesRealShellProcessesOnly, Restarter.ActsOnlyOnWindows98AndMe",
                                  "the real process list gives paths: the shell-name rule's table covers both");
  suite_test::Child child;
  ASSERT_TRUE(child.Start(suite_test::HelperProgram("fakeproc.exe"), "--life 30000"));
  std::string listed;
  suite::ToolhelpSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  ASSERT_NE(INVALID_HANDLE_VALUE, snapshot.get());
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry))
    if (entry.th32ProcessID == child.Id()) listed = entry.szExeFile;
  snapshot.reset();
  EXPECT_EQ("fakeproc.exe", listed) << why;
}

// TerminateProcess's code reaches GetExitCodeProcess whole (the Unix exit
// status would keep only its low 8 bits).
TEST(WineFacts, ExitCodesKeepAll32Bits) {
  const std::string why = Revisit("Restarter.ActsOnlyOnWindows98AndMe, ShellRestart.*, suite_test::RunProgram callers",
                                  "read exit codes some other way than GetExitCodeProcess");
  const UINT cases[] = {1, 0x1FF, 0x89ABCDEF};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(RowTrace("code", suite_test::Hex(cases[i])));
    suite_test::Child child;
    ASSERT_TRUE(child.Start(suite_test::HelperProgram("fakeproc.exe"), "--life 30000"));
    child.Kill(cases[i]);
    ASSERT_TRUE(child.Wait(5000));
    EXPECT_EQ(cases[i], child.ExitCode()) << why;
  }
}

// Any profile write rewrites the whole file in Wine's own form, and the
// number reader takes a sign and 0x hex.
TEST(WineFacts, ProfileWritesRewriteTheFile) {
  const std::string why = Revisit("UpdateFiles.*, HostileUpdateFiles.LoadSaveAndCheckStayInsideTheirRecords",
                                  "those tests compare written profiles by what reads back, never byte for byte");
  const std::string folder = suite_test::ScratchFolder("wine_fact_profile");
  const std::string file = folder + "\\facts.ini";
  ASSERT_TRUE(suite_test::WriteWholeFile(file, "[S]\r\nkey = value \r\nhex=0x1F\r\nsigned=-5\r\nword=abc\r\n"));
  ASSERT_TRUE(WritePrivateProfileStringA("S", "added", "x", file.c_str()));
  const std::string written = suite_test::ReadWholeFile(file);
  EXPECT_NE(std::string::npos, written.find("key=value\r\n")) << written << why;
  EXPECT_EQ(std::string::npos, written.find("key = value")) << written << why;
  EXPECT_EQ(31u, GetPrivateProfileIntA("S", "hex", 7, file.c_str())) << why;
  EXPECT_EQ(static_cast<UINT>(-5), GetPrivateProfileIntA("S", "signed", 7, file.c_str())) << why;
  EXPECT_EQ(0u, GetPrivateProfileIntA("S", "word", 7, file.c_str())) << why;
  EXPECT_EQ(7u, GetPrivateProfileIntA("S", "missing", 7, file.c_str())) << why;
  suite_test::RemoveTree(folder);
}

// A version resource's block names match whatever the case of their hex
// digits.
TEST(WineFacts, VersionBlockNamesMatchCaseInsensitively) {
  const std::string why = Revisit("VersionQueries.GiveTheFirstBlockFoundElseTheFixedNumbers",
                                  "the fixtures whose block is 040904B0 and the rows that query 040904b0");
  const std::string program = suite_test::HelperProgram("fact_version.exe");
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &handle);
  ASSERT_GT(size, 0u) << program;
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, info.data()));
  for (const char* block : {"040904B0", "040904b0"}) {
    char* text = nullptr;
    UINT length = 0;
    const std::string query = std::string("\\StringFileInfo\\") + block + "\\FileVersion";
    ASSERT_TRUE(VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
        << block << why;
    EXPECT_STREQ("7.6.5.4", text) << block << why;
  }
}

}  // namespace
