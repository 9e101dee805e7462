// The example setup (examples/installer/setup.nsi) end to end: built by
// build_setup.py from the unpacked release package, run silently ("/S") as
// the setup of an upgrade, a repair, a fresh install and an uninstall, on
// Windows XP, and for its release decisions on 95 to XP (release emulation
// of the setup's file name), also by a user without the rights that NT asks
// for. Its registry work is compared with what the package's regmigrate.exe
// writes on its own.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "layout_keys.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/owners.h"
#include "task_record.h"

using suite_test::Exists;
using suite_test::WindowsPath;

namespace {

const char kSetupName[] = "haldrun-suite-setup.exe";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HaldrunCaptureSuite";
// A setup run unpacks itself, copies three programs and may wait for
// regmigrate.exe: a few Wine processes.
const DWORD kRunTimeout = 240000;

// The setup made from the release package, and the one whose restarter.exe
// is the waiting stand-in.
std::string RealSetup() { return WindowsPath(SUITE_SETUP_DIR "/real/haldrun-suite-setup.exe"); }
std::string StandInSetup() { return WindowsPath(SUITE_SETUP_DIR "/stand_in/haldrun-suite-setup.exe"); }

// The setup's default folder.
std::string InstallDir() {
  char folder[MAX_PATH] = "";
  ExpandEnvironmentStringsA("%ProgramFiles%\\Haldrun Capture Suite", folder, sizeof folder);
  return folder;
}

DWORD RunSetup(const std::string& setup, const std::string& release) {
  if (!suite_test::EmulateRelease(kSetupName, release)) return 0xFFFFFFFF;
  return suite_test::RunProgram(setup, "/S", kRunTimeout);
}

DWORD ImportRegistry(const char* unixPath) {
  return suite_test::RunProgram(suite_test::SystemDir() + "\\reg.exe", "import \"" + WindowsPath(unixPath) + "\"",
                                kRunTimeout);
}

bool KeyExists(const std::string& path) {
  suite::RegKey key;
  return suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put())) ==
         ERROR_SUCCESS;
}

std::string ReadText(const std::string& path, const char* name) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put())) !=
      ERROR_SUCCESS)
    return std::string();
  char text[1024] = "";
  DWORD size = sizeof text - 1;
  if (RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
    return std::string();
  return text;
}

// Every key and value below a key of HKEY_LOCAL_MACHINE: "PATH\" for a key,
// "PATH:NAME" for a value, mapped to its type and data.
using Tree = std::map<std::string, std::string>;

void ReadTree(const std::string& path, Tree* tree) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put())) !=
      ERROR_SUCCESS)
    return;
  (*tree)[path + "\\"] = std::string();
  std::vector<BYTE> data(65536);
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD nameSize = sizeof name;
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    if (RegEnumValueA(key.get(), i, name, &nameSize, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
    (*tree)[path + ":" + name] = std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data.data()), size);
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameSize = sizeof name;
    if (RegEnumKeyExA(key.get(), i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    ReadTree(path + "\\" + name, tree);
  }
}

Tree SuiteData() {
  Tree tree;
  ReadTree(layout::kSuite, &tree);
  return tree;
}

// The names whose entries differ between two trees, one per line; empty
// when they are equal.
std::string Differences(const Tree& expected, const Tree& actual) {
  std::string text;
  for (const auto& entry : expected) {
    const auto found = actual.find(entry.first);
    if (found == actual.end()) {
      text += "missing: " + entry.first + "\n";
    } else if (found->second != entry.second) {
      text += "changed: " + entry.first + "\n";
    }
  }
  for (const auto& entry : actual)
    if (expected.find(entry.first) == expected.end()) text += "added: " + entry.first + "\n";
  return text;
}

// A daily task's record carries the date of the run that wrote it, and two
// runs may fall on either side of midnight: those date words are cleared.
Tree WithoutDailyDates(Tree tree) {
  const std::string prefix = std::string(layout::kTasks) + ":";
  for (auto& entry : tree) {
    std::string& value = entry.second;
    const std::string binary = std::to_string(REG_BINARY) + ":";
    if (entry.first.compare(0, prefix.size(), prefix) != 0 || value.compare(0, binary.size(), binary) != 0 ||
        value.size() != binary.size() + sizeof(translator::TaskRecord))
      continue;
    translator::TaskRecord record;
    std::memcpy(&record, value.data() + binary.size(), sizeof record);
    if (record.nDaily == 0) continue;
    for (translator::RecordTime* time : {&record.stStart, &record.stEnd}) time->wYear = time->wMonth = time->wDay = 0;
    value.replace(binary.size(), sizeof record, reinterpret_cast<const char*>(&record), sizeof record);
  }
  return tree;
}

// The running processes whose program file is name, or whose parent is
// parent (when not 0).
std::vector<DWORD> Processes(const char* name, DWORD parent = 0) {
  std::vector<DWORD> ids;
  const suite::ToolhelpSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return ids;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    const char* slash = std::strrchr(entry.szExeFile, '\\');
    const char* file = slash ? slash + 1 : entry.szExeFile;
    if ((name && lstrcmpiA(file, name) == 0) || (parent != 0 && entry.th32ParentProcessID == parent))
      ids.push_back(entry.th32ProcessID);
    entry.dwSize = sizeof entry;
  }
  return ids;
}

void EndProcesses(const char* name) {
  for (DWORD id : Processes(name)) {
    const suite::KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    if (!process) continue;
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), kRunTimeout);
  }
}

// Sets the access list of HKLM\path: null gives everybody every right.
bool SetAccess(const std::string& path, PACL acl) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, WRITE_DAC, key.put())) !=
      ERROR_SUCCESS)
    return false;
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  return RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
}

// Everybody may read HKLM\path and nobody may change it: what NT 4.0, 2000
// and XP give a limited user below HKLM\Software.
bool ReadOnlyForEverybody(const std::string& path) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everybody = nullptr;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everybody)) return false;
  alignas(DWORD) BYTE buffer[256];
  PACL acl = reinterpret_cast<PACL>(buffer);
  const bool ok = InitializeAcl(acl, sizeof buffer, ACL_REVISION) &&
                  AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everybody) && SetAccess(path, acl);
  FreeSid(everybody);
  return ok;
}

class InstallerExample : public testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override {
    Clean();
    suite_test::EmulateRelease(kSetupName, "");
  }

  // No installation and no suite data: stray stand-ins ended, the suite's
  // keys (made writable first), the uninstall entry and the folder gone.
  static void Clean() {
    EndProcesses("restarter.exe");
    EndProcesses("regmigrate.exe");
    SetAccess(layout::kVideo, nullptr);
    suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, layout::kSuite);
    suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    suite_test::RemoveTree(InstallDir());
  }

  // The package's programs in the setup's folder, the uninstaller beside
  // them, and the uninstall entry that names it.
  static void ExpectInstalled() {
    for (const char* file : {"regmigrate.exe", "restarter.exe"}) {
      const std::string installed = suite_test::ReadWholeFile(InstallDir() + "\\" + file);
      EXPECT_FALSE(installed.empty()) << file;
      EXPECT_TRUE(installed == suite_test::ReadWholeFile(WindowsPath(SUITE_PACKAGE_DIR "/bin/") + file)) << file;
    }
    EXPECT_TRUE(Exists(InstallDir() + "\\uninstall.exe"));
    EXPECT_EQ(InstallDir(), ReadText(kUninstallKey, "InstallLocation"));
    EXPECT_EQ("\"" + InstallDir() + "\\uninstall.exe\"", ReadText(kUninstallKey, "UninstallString"));
    EXPECT_FALSE(ReadText(kUninstallKey, "DisplayName").empty());
  }
};

// The old layouts of an upgrade: the example's tasks and channel list, its
// tasks alone and its channel list alone. Each half of the rule that tells
// an upgrade has its own row.
struct OldLayout {
  const char* name;
  const char* without;  // the key of the example left out, or null
};
const OldLayout kOldLayouts[] = {
    {"tasks and channels", nullptr},
    {"tasks only", layout::kChannel},
    {"channels only", layout::kWarden},
};

bool ImportOldLayout(const OldLayout& old) {
  if (ImportRegistry(SUITE_OLD_LAYOUT_REG) != 0) return false;
  if (old.without) suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, old.without);
  return !old.without || !KeyExists(old.without);
}

// The upgrade from the old layout: the setup runs regmigrate.exe, waits for
// it, and leaves the registry as regmigrate.exe alone leaves it.
TEST_F(InstallerExample, UpgradeRunsRegmigrateAndWaitsForIt) {
  for (const OldLayout& old : kOldLayouts) {
    SCOPED_TRACE(suite_test::RowTrace("old layout", old.name));
    Clean();
    ASSERT_TRUE(ImportOldLayout(old));
    ASSERT_EQ(0u, suite_test::RunProgram(WindowsPath(SUITE_PACKAGE_DIR "/bin/regmigrate.exe"), "", kRunTimeout));
    const Tree converted = SuiteData();
    suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, layout::kSuite);
    ASSERT_TRUE(ImportOldLayout(old));
    ASSERT_NE("", Differences(converted, SuiteData()));

    ASSERT_EQ(0u, RunSetup(RealSetup(), "winxp"));
    EXPECT_TRUE(Processes("regmigrate.exe").empty()) << "the setup ended while regmigrate.exe was still running";
    EXPECT_EQ("", Differences(WithoutDailyDates(converted), WithoutDailyDates(SuiteData())));
    ExpectInstalled();
  }
}

// The same setup run again after the upgrade (a repair), once the user has
// changed a task in the new layout: nothing of the suite's data changes.
// (Where the old layout held no tasks, a second run of regmigrate.exe
// would find nothing to convert.)
TEST_F(InstallerExample, RepairLeavesTheNewLayoutAlone) {
  for (const OldLayout& old : kOldLayouts) {
    if (old.without == layout::kWarden) continue;
    SCOPED_TRACE(suite_test::RowTrace("old layout", old.name));
    Clean();
    ASSERT_TRUE(ImportOldLayout(old));
    ASSERT_EQ(0u, RunSetup(RealSetup(), "winxp"));
    {
      suite::RegKey tasks;
      ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(tasks, RegOpenKeyExA(HKEY_LOCAL_MACHINE, layout::kTasks, 0,
                                                                             KEY_ALL_ACCESS, tasks.put())));
      translator::TaskRecord record;
      DWORD size = sizeof record;
      ASSERT_EQ(ERROR_SUCCESS,
                RegQueryValueExA(tasks.get(), "0", nullptr, nullptr, reinterpret_cast<BYTE*>(&record), &size));
      ASSERT_EQ(sizeof record, size);
      record.nChannel += 5;
      std::strcpy(record.szComments, "moved to another channel after the upgrade");
      ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(tasks.get(), "0", 0, REG_BINARY,
                                              reinterpret_cast<const BYTE*>(&record), sizeof record));
    }
    const Tree changed = SuiteData();

    ASSERT_EQ(0u, RunSetup(RealSetup(), "winxp"));
    EXPECT_EQ("", Differences(changed, SuiteData()));
    ExpectInstalled();
  }
}

// A fresh install, on a machine whose suite keys hold no old layout: no
// task count and no channel data are written.
TEST_F(InstallerExample, FreshInstallWritesNoNewLayout) {
  ASSERT_EQ(0u, ImportRegistry(SUITE_NO_OLD_LAYOUT_REG));
  const Tree before = SuiteData();

  ASSERT_EQ(0u, RunSetup(RealSetup(), "winxp"));
  EXPECT_EQ("", Differences(before, SuiteData()));
  ExpectInstalled();
}

// The uninstall entry's command, silent, as a control panel would start
// it: the programs, the uninstaller, the folder and the entry go; the
// suite's data stay.
TEST_F(InstallerExample, UninstallRemovesWhatItInstalledAndKeepsTheData) {
  ASSERT_EQ(0u, ImportRegistry(SUITE_OLD_LAYOUT_REG));
  ASSERT_EQ(0u, RunSetup(RealSetup(), "winxp"));
  const Tree data = SuiteData();
  ASSERT_FALSE(data.empty());

  // "C:\...\uninstall.exe": the program between the quotes.
  const std::string command = ReadText(kUninstallKey, "UninstallString");
  ASSERT_TRUE(command.size() > 2 && command.front() == '"' && command.back() == '"') << command;
  suite_test::Child uninstaller;
  ASSERT_TRUE(uninstaller.Start(command.substr(1, command.size() - 2), "/S"));
  ASSERT_TRUE(uninstaller.Wait(kRunTimeout));
  EXPECT_EQ(0u, uninstaller.ExitCode());
  // The uninstaller hands its work to a copy of itself, started from the
  // temporary folder so that it can remove its own file, and ends at once:
  // wait for that copy.
  for (DWORD id : Processes(nullptr, uninstaller.Id())) {
    const suite::KernelHandle copy(OpenProcess(SYNCHRONIZE, FALSE, id));
    if (copy) {
      EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(copy.get(), kRunTimeout));
    }
  }

  for (const char* file : {"regmigrate.exe", "restarter.exe", "uninstall.exe"})
    EXPECT_FALSE(Exists(InstallDir() + "\\" + file)) << file;
  EXPECT_FALSE(Exists(InstallDir()));
  EXPECT_FALSE(KeyExists(kUninstallKey));
  EXPECT_EQ("", Differences(data, SuiteData()));
}

// On NT 4.0, 2000 and XP, a user who may not change the suite's key (as a
// limited user may not): the setup ends with exit code 5 (access denied)
// before it copies, registers or converts anything.
TEST_F(InstallerExample, WithoutRightsOnNtChangesNothing) {
  for (const char* release : {"nt40", "win2k", "winxp"}) {
    SCOPED_TRACE(suite_test::RowTrace("release", release));
    Clean();
    ASSERT_EQ(0u, ImportRegistry(SUITE_OLD_LAYOUT_REG));
    ASSERT_TRUE(ReadOnlyForEverybody(layout::kVideo));
    const Tree before = SuiteData();

    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), RunSetup(RealSetup(), release));
    EXPECT_FALSE(Exists(InstallDir()));
    EXPECT_FALSE(KeyExists(kUninstallKey));
    EXPECT_EQ("", Differences(before, SuiteData()));
    EXPECT_TRUE(Processes("regmigrate.exe").empty());
  }
}

// A dialog window of one process (a message box), and the texts of it and
// its controls, one per line.
struct DialogSearch {
  HWND dialog;
  std::string texts;
};

BOOL CALLBACK AddText(HWND window, LPARAM context) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  reinterpret_cast<DialogSearch*>(context)->texts += std::string(text) + "\n";
  return TRUE;
}

// The process's dialog, with its texts; a null dialog while it shows none.
DialogSearch Dialog(DWORD processId) {
  DialogSearch search{suite_test::VisibleDialogOf(processId), std::string()};
  if (search.dialog) {
    AddText(search.dialog, reinterpret_cast<LPARAM>(&search));
    EnumChildWindows(search.dialog, AddText, reinterpret_cast<LPARAM>(&search));
  }
  return search;
}

// Started by the user rather than silently, the same setup says why in a
// message box, and ends when it is confirmed.
TEST_F(InstallerExample, WithoutRightsOnNtSaysSo) {
  ASSERT_EQ(0u, ImportRegistry(SUITE_OLD_LAYOUT_REG));
  ASSERT_TRUE(ReadOnlyForEverybody(layout::kVideo));
  ASSERT_TRUE(suite_test::EmulateRelease(kSetupName, "winxp"));
  suite_test::Child setup;
  ASSERT_TRUE(setup.Start(RealSetup()));
  DialogSearch shown;
  suite_test::WaitUntil([&] { return (shown = Dialog(setup.Id())).dialog != nullptr || !setup.Running(); },
                        kRunTimeout);
  ASSERT_NE(nullptr, shown.dialog) << "no message box; the setup's exit code: " << setup.ExitCode();
  EXPECT_NE(std::string::npos, shown.texts.find("administrator")) << shown.texts;
  PostMessageA(shown.dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(setup.Wait(kRunTimeout));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), setup.ExitCode());
  EXPECT_FALSE(Exists(InstallDir()));
}

// restarter.exe is the setup's last action on Windows 98 and ME, and is
// not started on 95, 2000 or XP. Its stand-in only waits, so no restart is
// requested; the setup has ended by the time the list is read, so a
// restarter.exe that it started is there.
TEST_F(InstallerExample, StartsRestarterOnlyOn98AndMe) {
  const struct {
    const char* release;
    bool started;
  } rows[] = {
      {"win95", false}, {"win98", true}, {"winme", true}, {"win2k", false}, {"winxp", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(suite_test::RowTrace("release", row.release));
    EndProcesses("restarter.exe");
    EXPECT_EQ(0u, RunSetup(StandInSetup(), row.release));
    EXPECT_EQ(row.started, !Processes("restarter.exe").empty());
    EXPECT_TRUE(Exists(InstallDir() + "\\restarter.exe"));
  }
}

}  // namespace
