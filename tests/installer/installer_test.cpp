// The example setup (examples/installer/setup.nsi) end to end: built by
// build_setup.py in the unpacked release package as the package's notes
// say, and run under Wine as the setup of an upgrade (from whole old
// layouts, half-converted ones and ones of which the registry refuses a
// half), a repair, a fresh install and an uninstall, on 95 to XP (release
// emulation of the setup's file name), by a user without the rights that
// NT asks for, and with a program file in use. Its registry work is
// compared with what the package's regmigrate.exe writes on its own.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "instance_guard.h"
#include "layout_keys.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/owners.h"
#include "task_record.h"

using suite_test::Exists;
using suite_test::WindowsPath;

namespace {

const char kSetupName[] = "haldrun-suite-setup.exe";
const char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HaldrunCaptureSuite";
const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";
// A setup run unpacks itself, copies three programs and may wait for
// regmigrate.exe: a few Wine processes.
const DWORD kRunTimeout = 240000;
// A window of a setup that the user started, well after it is due.
const DWORD kWindowTimeout = 60000;

// The setup's exit codes, as its head comment names them.
const DWORD kCancelled = 1;
const DWORD kStopped = 2;
const DWORD kNotConverted = 4;
const DWORD kNoRights = ERROR_ACCESS_DENIED;
const DWORD kRestartStarted = 1641;
const DWORD kRestartNeeded = 3010;

// Keys of the old layout that single tests restrict, as the example names
// them below layout::kVideo.
const std::string kTask1 = std::string(layout::kTasks) + "\\task1";
const std::string kCodec1 = std::string(layout::kCodec) + "\\1";
const std::string kChannel2 = std::string(layout::kChannel) + "\\Channel2";

// The setup made from the release package, the one whose restarter.exe
// is the waiting stand-in, and the one whose restarter.exe is no program.
std::string RealSetup() { return WindowsPath(SUITE_SETUP_DIR "/real/haldrun-suite-setup.exe"); }
std::string StandInSetup() { return WindowsPath(SUITE_SETUP_DIR "/stand_in/haldrun-suite-setup.exe"); }
std::string UnstartableSetup() { return WindowsPath(SUITE_SETUP_DIR "/unstartable/haldrun-suite-setup.exe"); }

// The package's file of a program.
std::string PackageProgram(const char* file) { return WindowsPath(SUITE_PACKAGE_DIR "/bin/") + file; }

// A folder that /D= names, with a blank in its name.
const char kOtherDir[] = "C:\\Haldrun Suite";

// The setup's default folder.
std::string InstallDir() {
  char folder[MAX_PATH] = "";
  ExpandEnvironmentStringsA("%ProgramFiles%\\Haldrun Capture Suite", folder, sizeof folder);
  return folder;
}

DWORD RunSetup(const std::string& setup, const std::string& release, const std::string& arguments = "/S") {
  if (!suite_test::EmulateRelease(kSetupName, release)) return 0xFFFFFFFF;
  return suite_test::RunProgram(setup, arguments, kRunTimeout);
}

DWORD RunRegmigrate() { return suite_test::RunProgram(PackageProgram("regmigrate.exe"), "", kRunTimeout); }

// Opens a file as a running program's is held: others may read it, but
// neither write nor delete it, so the setup can replace it only at the next
// start. With share 0 not even read.
suite::FileHandle HoldOpen(const std::string& path, DWORD share = FILE_SHARE_READ) {
  return suite::FileHandle(
      CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The file operations left for the next start of Windows, as pairs of
// source and target (an empty target deletes the source).
std::vector<std::pair<std::string, std::string>> PendingOperations() {
  std::vector<std::pair<std::string, std::string>> operations;
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE,
                                                key.put())) != ERROR_SUCCESS)
    return operations;
  std::vector<char> data(65536, 0);
  DWORD size = static_cast<DWORD>(data.size() - 2);
  if (RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return operations;
  std::vector<std::string> strings;
  for (size_t at = 0; at < size;) {
    const std::string text(data.data() + at);
    strings.push_back(text);
    at += text.size() + 1;
  }
  for (size_t i = 0; i + 1 < strings.size(); i += 2) operations.emplace_back(strings[i], strings[i + 1]);
  return operations;
}

// Whether the file at path is to be deleted at the next start.
bool DeletionPending(const std::string& path) {
  for (const auto& operation : PendingOperations()) {
    const std::string& source = operation.first;
    if (operation.second.empty() && source.size() >= path.size() &&
        lstrcmpiA(source.c_str() + source.size() - path.size(), path.c_str()) == 0)
      return true;
  }
  return false;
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

bool ValueExists(const std::string& path, const char* name) {
  suite::RegKey key;
  return suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put())) ==
             ERROR_SUCCESS &&
         RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// The marks of the two converted halves.
bool TasksConverted() { return ValueExists(layout::kWarden, "NumOfTask"); }
bool ChannelsConverted() { return KeyExists(layout::kData); }

bool SetValue(const std::string& path, const char* name, DWORD type, const void* data, DWORD size) {
  suite::RegKey key;
  return suite::KeepIfSucceeded(key, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                                     KEY_ALL_ACCESS, nullptr, key.put(), nullptr)) ==
             ERROR_SUCCESS &&
         RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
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

// What the recorder does once the user changes the schedule after the
// upgrade: task 0 of the new layout moves to another channel, or, where the
// upgrade brought no task, a first task is scheduled.
void ChangeTheScheduleAsTheUserWould() {
  translator::TaskRecord record;
  std::memset(&record, 0, sizeof record);
  suite::RegKey tasks;
  ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(tasks, RegCreateKeyExA(HKEY_LOCAL_MACHINE, layout::kTasks, 0,
                                                                         nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                                         tasks.put(), nullptr)));
  DWORD size = sizeof record;
  if (RegQueryValueExA(tasks.get(), "0", nullptr, nullptr, reinterpret_cast<BYTE*>(&record), &size) !=
      ERROR_SUCCESS) {
    const DWORD count = 1;
    ASSERT_TRUE(SetValue(layout::kWarden, "NumOfTask", REG_DWORD, &count, sizeof count));
  }
  record.nChannel += 5;
  std::strcpy(record.szComments, "moved to another channel after the upgrade");
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(tasks.get(), "0", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&record),
                                          sizeof record));
}

// The running processes whose program file is name.
std::vector<DWORD> Processes(const char* name) {
  std::vector<DWORD> ids;
  const suite::ToolhelpSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return ids;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    const char* slash = std::strrchr(entry.szExeFile, '\\');
    const char* file = slash ? slash + 1 : entry.szExeFile;
    if (lstrcmpiA(file, name) == 0) ids.push_back(entry.th32ProcessID);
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

// Everybody may do what access allows to HKLM\path, and nothing else.
// KEY_READ is what NT 4.0, 2000 and XP give a limited user below
// HKLM\Software; KEY_READ | KEY_WRITE lacks what full access adds (delete,
// the access list, the owner).
bool AllowOnly(const std::string& path, REGSAM access) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everybody = nullptr;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everybody)) return false;
  alignas(DWORD) BYTE buffer[256];
  PACL acl = reinterpret_cast<PACL>(buffer);
  const bool ok = InitializeAcl(acl, sizeof buffer, ACL_REVISION) &&
                  AddAccessAllowedAce(acl, ACL_REVISION, access, everybody) && SetAccess(path, acl);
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

  // No installation and no suite data: stray stand-ins ended, the keys that
  // tests restrict open to everybody again, the suite's keys, the uninstall
  // entry, the folder (or a file in its place) and replacements left for the
  // next start gone.
  static void Clean() {
    EndProcesses("restarter.exe");
    EndProcesses("regmigrate.exe");
    for (const std::string& key : {std::string(layout::kWarden), kTask1, kCodec1, std::string(layout::kProfile),
                                   std::string(layout::kChannel), kChannel2, std::string(kUninstallRoot)})
      SetAccess(key, nullptr);
    suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, layout::kSuite);
    suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    DeleteFileA(InstallDir().c_str());
    suite_test::RemoveTree(InstallDir());
    suite_test::RemoveTree(kOtherDir);
    suite::RegKey manager;
    if (suite::KeepIfSucceeded(manager, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE,
                                                      manager.put())) == ERROR_SUCCESS)
      RegDeleteValueA(manager.get(), "PendingFileRenameOperations");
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

// The demo's old layout with its channel count stored as text ("5": the
// bytes 35 00, which regmigrate.exe reads as 53), as one binary byte, as 1
// (a list of one channel), as 0x80000000 (negative to a signed compare,
// a count to regmigrate.exe), or as 0.
void ChannelCountAsText() {
  ASSERT_TRUE(SetValue(layout::kChannel, "Total Channel", REG_SZ, "5", 2));
}
void ChannelCountAsByte() {
  const BYTE count = 5;
  ASSERT_TRUE(SetValue(layout::kChannel, "Total Channel", REG_BINARY, &count, sizeof count));
}
void ChannelCountOne() {
  const DWORD one = 1;
  ASSERT_TRUE(SetValue(layout::kChannel, "Total Channel", REG_DWORD, &one, sizeof one));
}
void ChannelCountHigh() {
  const DWORD high = 0x80000000u;
  ASSERT_TRUE(SetValue(layout::kChannel, "Total Channel", REG_DWORD, &high, sizeof high));
}
void ChannelCountZero() {
  const DWORD zero = 0;
  ASSERT_TRUE(SetValue(layout::kChannel, "Total Channel", REG_DWORD, &zero, sizeof zero));
}

// The machines of an upgrade: the demo's old layout, or part of it, or
// changed, and what an earlier run of regmigrate.exe left on it.
struct OldLayout {
  const char* name;
  const char* without;  // the key of the example left out, or null
  void (*change)();     // a change to the example, or null
  // A key that nobody may change during a run of regmigrate.exe before the
  // setup's, so that the run converts only the other half; or null.
  const char* refusedBefore;
};

void ImportOldLayout(const OldLayout& old) {
  ASSERT_EQ(0u, ImportRegistry(SUITE_OLD_LAYOUT_REG));
  if (old.without) {
    suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, old.without);
    ASSERT_FALSE(KeyExists(old.without));
  }
  if (old.change) old.change();
}

// What regmigrate.exe alone makes of the old layout, in one run that
// nothing stops: what the setup must leave, and what an earlier version
// of the example left on an upgraded machine.
Tree ConvertedAlone(const OldLayout& old) {
  ImportOldLayout(old);
  EXPECT_EQ(0u, RunRegmigrate());
  const Tree converted = SuiteData();
  suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, layout::kSuite);
  return converted;
}

// The machine before the setup runs.
void PrepareMachine(const OldLayout& old) {
  ImportOldLayout(old);
  if (old.refusedBefore) {
    ASSERT_TRUE(AllowOnly(old.refusedBefore, KEY_READ));
    ASSERT_EQ(0u, RunRegmigrate());
    ASSERT_TRUE(SetAccess(old.refusedBefore, nullptr));
  }
}

// Each half of the rule that tells what is left to convert has its rows:
// tasks alone, channels alone, a channel count of another type or 0, and the
// two half-converted machines that an interrupted run leaves (regmigrate.exe
// writes the tasks' mark before it reads the channel list) or a refused one.
const OldLayout kOldLayouts[] = {
    {"tasks and channels", nullptr, nullptr, nullptr},
    {"tasks only", layout::kChannel, nullptr, nullptr},
    {"channels only", layout::kWarden, nullptr, nullptr},
    {"channels only, their count as text", layout::kWarden, ChannelCountAsText, nullptr},
    {"channels only, their count as a byte", layout::kWarden, ChannelCountAsByte, nullptr},
    {"channels only, a list of one", layout::kWarden, ChannelCountOne, nullptr},
    {"channels only, a count of 0x80000000", layout::kWarden, ChannelCountHigh, nullptr},
    {"tasks, and a channel count of 0", nullptr, ChannelCountZero, nullptr},
    {"tasks converted before, channels not", nullptr, nullptr, layout::kChannel},
    {"channels converted before, tasks not", nullptr, nullptr, layout::kWarden},
};

// The upgrade: the setup runs regmigrate.exe where anything is left to
// convert, waits for it, and leaves the registry as one run of
// regmigrate.exe alone leaves the old layout. The same setup run again (a
// repair), once the user has changed the schedule, changes nothing of the
// suite's data.
TEST_F(InstallerExample, UpgradeFinishesEachHalfAndARepairKeepsTheUsersChanges) {
  for (const OldLayout& old : kOldLayouts) {
    SCOPED_TRACE(suite_test::RowTrace("old layout", old.name));
    Clean();
    const Tree converted = ConvertedAlone(old);
    PrepareMachine(old);
    ASSERT_NE("", Differences(converted, SuiteData()));

    ASSERT_EQ(0u, RunSetup(RealSetup(), "winxp"));
    EXPECT_TRUE(Processes("regmigrate.exe").empty()) << "the setup ended while regmigrate.exe was still running";
    EXPECT_EQ("", Differences(WithoutDailyDates(converted), WithoutDailyDates(SuiteData())));
    ExpectInstalled();

    ChangeTheScheduleAsTheUserWould();
    const Tree changed = SuiteData();
    ASSERT_EQ(0u, RunSetup(RealSetup(), "winxp"));
    EXPECT_EQ("", Differences(changed, SuiteData()));
  }
}

// A half that the registry refuses to regmigrate.exe (on Windows 98, which
// has no rights to check, a key that nobody may change): the setup ends
// with its own exit code, the other half converted. Once the key may be
// changed again, the next run converts the rest, and a repair after that
// keeps the user's changes.
TEST_F(InstallerExample, RefusedHalfEndsWithItsCodeAndALaterRunConvertsIt) {
  const struct {
    const char* half;
    const char* refused;
    bool tasksConverted;
    bool channelsConverted;
  } rows[] = {
      {"tasks", layout::kWarden, false, true},
      {"channels", layout::kChannel, true, false},
  };
  const OldLayout whole = kOldLayouts[0];
  for (const auto& row : rows) {
    SCOPED_TRACE(suite_test::RowTrace("refused", row.half));
    Clean();
    const Tree converted = ConvertedAlone(whole);
    ImportOldLayout(whole);
    ASSERT_TRUE(AllowOnly(row.refused, KEY_READ));

    EXPECT_EQ(kNotConverted, RunSetup(RealSetup(), "win98"));
    EXPECT_EQ(row.tasksConverted, TasksConverted());
    EXPECT_EQ(row.channelsConverted, ChannelsConverted());
    ExpectInstalled();

    ASSERT_TRUE(SetAccess(row.refused, nullptr));
    EXPECT_EQ(0u, RunSetup(RealSetup(), "win98"));
    EXPECT_EQ("", Differences(WithoutDailyDates(converted), WithoutDailyDates(SuiteData())));

    ChangeTheScheduleAsTheUserWould();
    const Tree changed = SuiteData();
    ASSERT_EQ(0u, RunSetup(RealSetup(), "win98"));
    EXPECT_EQ("", Differences(changed, SuiteData()));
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

// A program file that cannot be written (a file stands where the folder
// would be): the setup stops with exit code 2 before it registers or
// converts anything.
TEST_F(InstallerExample, ProgramThatCannotBeWrittenStopsTheSetup) {
  ASSERT_EQ(0u, ImportRegistry(SUITE_OLD_LAYOUT_REG));
  ASSERT_TRUE(suite_test::WriteWholeFile(InstallDir(), "not a folder"));
  const Tree before = SuiteData();

  EXPECT_EQ(kStopped, RunSetup(RealSetup(), "winxp"));
  EXPECT_FALSE(KeyExists(kUninstallKey));
  EXPECT_EQ("", Differences(before, SuiteData()));
}

// The uninstall entry's program, silent, started in place with _?= as the
// example's comment tells a setup that waits for it: when it has ended, the
// programs and the entry are gone and the suite's data stay; the caller
// then removes the uninstaller and the folder.
TEST_F(InstallerExample, UninstallRemovesWhatItInstalledAndKeepsTheData) {
  ASSERT_EQ(0u, ImportRegistry(SUITE_OLD_LAYOUT_REG));
  ASSERT_EQ(0u, RunSetup(RealSetup(), "winxp"));
  const Tree data = SuiteData();
  ASSERT_FALSE(data.empty());

  // "C:\...\uninstall.exe": the program between the quotes.
  const std::string command = ReadText(kUninstallKey, "UninstallString");
  ASSERT_TRUE(command.size() > 2 && command.front() == '"' && command.back() == '"') << command;
  const std::string uninstaller = command.substr(1, command.size() - 2);
  EXPECT_EQ(command + " /S", ReadText(kUninstallKey, "QuietUninstallString"));
  EXPECT_EQ(0u, suite_test::RunProgram(uninstaller, "/S _?=" + InstallDir(), kRunTimeout));

  for (const char* file : {"regmigrate.exe", "restarter.exe"}) EXPECT_FALSE(Exists(InstallDir() + "\\" + file)) << file;
  EXPECT_FALSE(KeyExists(kUninstallKey));
  EXPECT_EQ("", Differences(data, SuiteData()));
  DeleteFileA(uninstaller.c_str());
  RemoveDirectoryA(InstallDir().c_str());
  EXPECT_FALSE(Exists(InstallDir()));
}

// The uninstaller, waited for, while a program is held open as a running
// one is: it removes what it can, leaves the held program to be deleted at
// the next start, removes the entry and ends with 3010. A copy that a
// setup left for the next start (regmigrate.exe.new) goes too, and with
// nothing held the uninstaller ends with 0.
TEST_F(InstallerExample, UninstallLeavesWhatIsInUseForTheNextStart) {
  const struct {
    const char* name;
    bool newCopyLeft;  // a setup ran while regmigrate.exe was held
    bool heldAtUninstall;
    DWORD exitCode;
  } rows[] = {
      {"regmigrate.exe in use", false, true, kRestartNeeded},
      {"a copy left for the next start", true, false, 0},
      {"in use, with a copy left", true, true, kRestartNeeded},
  };
  const std::string program = InstallDir() + "\\regmigrate.exe";
  for (const auto& row : rows) {
    SCOPED_TRACE(suite_test::RowTrace("uninstall with", row.name));
    Clean();
    ASSERT_EQ(0u, RunSetup(StandInSetup(), "winxp"));
    if (row.newCopyLeft) {
      // Not the package's bytes, so that the setup's copy must wait.
      ASSERT_TRUE(suite_test::WriteWholeFile(program, "an older regmigrate.exe"));
      const suite::FileHandle file = HoldOpen(program);
      ASSERT_EQ(kRestartNeeded, RunSetup(StandInSetup(), "winxp", "/S /NORESTART"));
    }
    ASSERT_EQ(row.newCopyLeft, Exists(program + ".new"));
    {
      const suite::FileHandle file = row.heldAtUninstall ? HoldOpen(program) : suite::FileHandle();
      EXPECT_EQ(row.exitCode, suite_test::RunProgram(InstallDir() + "\\uninstall.exe", "/S _?=" + InstallDir(),
                                                     kRunTimeout));
    }
    EXPECT_EQ(row.heldAtUninstall, Exists(program));
    EXPECT_EQ(row.heldAtUninstall, DeletionPending(program));
    EXPECT_FALSE(Exists(program + ".new"));
    EXPECT_FALSE(Exists(InstallDir() + "\\restarter.exe"));
    EXPECT_FALSE(KeyExists(kUninstallKey));
  }
}

// A repair or an upgrade installs where the first install did: after an
// install into the folder that /D= named (last on the command line, blanks
// and all), a plain run fills that folder again and writes nothing into
// the default one; its entry names the first folder.
TEST_F(InstallerExample, RepairInstallsIntoTheFolderOfTheFirstInstall) {
  ASSERT_EQ(0u, RunSetup(RealSetup(), "winxp", std::string("/S /NORESTART /D=") + kOtherDir));
  ASSERT_TRUE(Exists(std::string(kOtherDir) + "\\regmigrate.exe"));
  ASSERT_TRUE(DeleteFileA((std::string(kOtherDir) + "\\restarter.exe").c_str()));

  EXPECT_EQ(0u, RunSetup(RealSetup(), "winxp"));
  EXPECT_TRUE(Exists(std::string(kOtherDir) + "\\restarter.exe"));
  EXPECT_FALSE(Exists(InstallDir()));
  EXPECT_EQ(kOtherDir, ReadText(kUninstallKey, "InstallLocation"));
}

// A repair while an installed program is in use (held as a running program
// is: readable, not deletable). Identical to the package's, it is kept
// and nothing waits for the next start: exit code 0 even without
// /NORESTART. Of the same size with one byte changed, or longer, it is
// replaced at the next start (3010 with /NORESTART), and the copy is the
// package's. The setup compares size and contents.
TEST_F(InstallerExample, IdenticalProgramInUseNeedsNoRestart) {
  const std::string package = suite_test::ReadWholeFile(PackageProgram("restarter.exe"));
  ASSERT_FALSE(package.empty());
  std::string oneByteChanged = package;
  oneByteChanged[oneByteChanged.size() / 2] ^= 0x01;
  const struct {
    const char* name;
    std::string installed;
    const char* arguments;
    DWORD exitCode;
  } rows[] = {
      {"identical", package, "/S", 0},
      {"one byte changed", oneByteChanged, "/S /NORESTART", kRestartNeeded},
      {"one byte longer", package + '\0', "/S /NORESTART", kRestartNeeded},
  };
  const std::string program = InstallDir() + "\\restarter.exe";
  for (const auto& row : rows) {
    SCOPED_TRACE(suite_test::RowTrace("installed restarter.exe", row.name));
    Clean();
    ASSERT_EQ(0u, RunSetup(RealSetup(), "win98"));
    ASSERT_TRUE(suite_test::WriteWholeFile(program, row.installed));
    {
      const suite::FileHandle file = HoldOpen(program);
      ASSERT_TRUE(file);
      EXPECT_EQ(row.exitCode, RunSetup(RealSetup(), "win98", row.arguments));
    }
    const bool replaced = row.exitCode != 0;
    EXPECT_EQ(replaced, Exists(program + ".new"));
    if (replaced) {
      EXPECT_TRUE(package == suite_test::ReadWholeFile(program + ".new"));
    }
    EXPECT_TRUE(row.installed == suite_test::ReadWholeFile(program));
    EXPECT_EQ(replaced, !PendingOperations().empty());
  }
}

// An upgrade while the installed regmigrate.exe is in use: the setup runs
// the new copy that waits for the next start, not the old file (here no
// program at all, which could not have converted anything).
TEST_F(InstallerExample, ProgramInUseTheNewCopyConverts) {
  const OldLayout& whole = kOldLayouts[0];
  const Tree converted = ConvertedAlone(whole);
  ASSERT_EQ(0u, RunSetup(RealSetup(), "winxp"));
  const std::string program = InstallDir() + "\\regmigrate.exe";
  ASSERT_TRUE(suite_test::WriteWholeFile(program, "an older regmigrate.exe"));
  ImportOldLayout(whole);

  const suite::FileHandle file = HoldOpen(program);
  ASSERT_TRUE(file);
  EXPECT_EQ(kRestartNeeded, RunSetup(RealSetup(), "winxp", "/S /NORESTART"));
  EXPECT_EQ("", Differences(WithoutDailyDates(converted), WithoutDailyDates(SuiteData())));
}

// On NT 4.0, 2000 and XP, a user who lacks what the setup needs: writing to
// the uninstall entries' key, and, where regmigrate.exe is to run (either
// half left, or one alone), full access to each key that it opens. The setup ends with exit code 5 before
// it copies, registers or converts anything. Once the old layout is
// converted, regmigrate.exe is not run and its keys are not asked for.
TEST_F(InstallerExample, WithoutRightsOnNtChangesNothing) {
  // What a run of regmigrate.exe before the setup's converted: nothing,
  // both halves, or one (the other's key refused to it).
  enum Before { kNothing, kBoth, kTasksOnly, kChannelsOnly };
  const struct {
    const char* release;
    const char* key;
    REGSAM allowed;
    Before converted;
    DWORD exitCode;
  } rows[] = {
      {"nt40", layout::kWarden, KEY_READ, kNothing, kNoRights},
      {"win2k", layout::kWarden, KEY_READ, kNothing, kNoRights},
      {"winxp", layout::kWarden, KEY_READ | KEY_WRITE, kNothing, kNoRights},
      {"winxp", layout::kTasks, KEY_READ | KEY_WRITE, kNothing, kNoRights},
      {"winxp", kTask1.c_str(), KEY_READ | KEY_WRITE, kNothing, kNoRights},
      {"winxp", kCodec1.c_str(), KEY_READ, kNothing, kNoRights},
      {"winxp", layout::kProfile, KEY_READ, kNothing, kNoRights},
      {"winxp", layout::kChannel, KEY_READ | KEY_WRITE, kNothing, kNoRights},
      {"winxp", kChannel2.c_str(), KEY_READ, kNothing, kNoRights},
      {"winxp", kUninstallRoot, KEY_READ, kNothing, kNoRights},
      // One half left: regmigrate.exe runs, and opens its keys, all the same.
      {"winxp", layout::kWarden, KEY_READ | KEY_WRITE, kChannelsOnly, kNoRights},
      {"winxp", layout::kChannel, KEY_READ | KEY_WRITE, kTasksOnly, kNoRights},
      {"winxp", layout::kWarden, KEY_READ, kBoth, 0},
  };
  const char* const kBeforeNames[] = {"", ", converted before", ", tasks converted before",
                                      ", channels converted before"};
  for (const auto& row : rows) {
    SCOPED_TRACE(suite_test::RowTrace("release", row.release) + ", key " + row.key + kBeforeNames[row.converted]);
    Clean();
    ASSERT_EQ(0u, ImportRegistry(SUITE_OLD_LAYOUT_REG));
    if (row.converted != kNothing) {
      const char* refused = row.converted == kTasksOnly      ? layout::kChannel
                            : row.converted == kChannelsOnly ? layout::kWarden
                                                             : nullptr;
      if (refused) {
        ASSERT_TRUE(AllowOnly(refused, KEY_READ));
      }
      ASSERT_EQ(0u, RunRegmigrate());
      if (refused) {
        ASSERT_TRUE(SetAccess(refused, nullptr));
      }
      ASSERT_EQ(row.converted != kChannelsOnly, TasksConverted());
      ASSERT_EQ(row.converted != kTasksOnly, ChannelsConverted());
    }
    ASSERT_TRUE(AllowOnly(row.key, row.allowed));
    const Tree before = SuiteData();

    EXPECT_EQ(row.exitCode, RunSetup(RealSetup(), row.release));
    EXPECT_EQ(row.exitCode == 0, Exists(InstallDir()));
    EXPECT_EQ(row.exitCode == 0, KeyExists(kUninstallKey));
    EXPECT_EQ("", Differences(before, SuiteData()));
    EXPECT_TRUE(Processes("regmigrate.exe").empty());
  }
}

// A visible dialog window of one process (a message box, or the setup's
// own window) that shows the phrase, with the texts of it and its controls.
struct DialogSearch {
  HWND dialog;
  std::string texts;
};

DialogSearch DialogSaying(DWORD processId, const char* phrase) {
  DialogSearch search{nullptr, std::string()};
  search.dialog = suite_test::VisibleDialogOf(processId, phrase, &search.texts);
  return search;
}

// Waits until the running setup shows a dialog with the phrase and the
// button may be pressed, then presses it; false when the setup ends or the
// wait times out first.
bool Press(suite_test::Child* setup, const char* phrase, int button) {
  DialogSearch shown;
  const auto ready = [&] {
    shown = DialogSaying(setup->Id(), phrase);
    return shown.dialog != nullptr && IsWindowEnabled(GetDlgItem(shown.dialog, button));
  };
  bool pressable = false;
  suite_test::WaitUntil([&] { return (pressable = ready()) || !setup->Running(); }, kWindowTimeout);
  if (!pressable) return false;
  PostMessageA(shown.dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(shown.dialog, button)));
  return true;
}

// Waits until the running setup shows a dialog with the phrase; its window
// is null when the setup ended or the wait timed out first.
DialogSearch Shown(suite_test::Child* setup, const char* phrase) {
  DialogSearch shown{nullptr, std::string()};
  suite_test::WaitUntil([&] { return (shown = DialogSaying(setup->Id(), phrase)).dialog || !setup->Running(); },
                        kWindowTimeout);
  return shown;
}

// The text of the control of a window (at any depth) with the given id.
struct ControlSearch {
  int id;
  std::string text;
};

BOOL CALLBACK TextIfControl(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<ControlSearch*>(context);
  if (GetDlgCtrlID(child) != search->id) return TRUE;
  char text[1024] = "";
  GetWindowTextA(child, text, sizeof text);
  search->text = text;
  return FALSE;
}

std::string ControlText(HWND window, int id) {
  ControlSearch search{id, std::string()};
  EnumChildWindows(window, TextIfControl, reinterpret_cast<LPARAM>(&search));
  return search.text;
}

std::string Caption(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The installation page's status line, the text above its progress bar.
const int kStatusLine = 1006;

// The setup window once the installation stopped: its caption ends with
// the outcome, and its status line says what happened in one line.
void ExpectStoppedWindow(HWND window, const std::string& outcome, const std::string& status) {
  const auto endsWithOutcome = [&](const std::string& text) {
    return text.size() >= outcome.size() && text.compare(text.size() - outcome.size(), outcome.size(), outcome) == 0;
  };
  // The setup writes the status line first and the caption after it: on a
  // slow machine (qemu) the window may be found between the two.
  suite_test::WaitUntil([&] { return endsWithOutcome(Caption(window)); }, kWindowTimeout);
  const std::string caption = Caption(window);
  EXPECT_TRUE(endsWithOutcome(caption)) << caption;
  EXPECT_EQ(std::string::npos, caption.find("Completed")) << caption;
  EXPECT_EQ(status, ControlText(window, kStatusLine));
}

// Started by the user rather than silently, the same setup says why in a
// message box, and ends when it is confirmed.
// Cancel on the first page ends the setup with 1, as both lists of its
// exit codes say, before anything is installed.
TEST_F(InstallerExample, CancelBeforeTheInstallationChangesNothing) {
  ASSERT_EQ(0u, ImportRegistry(SUITE_OLD_LAYOUT_REG));
  const Tree before = SuiteData();
  ASSERT_TRUE(suite_test::EmulateRelease(kSetupName, "winxp"));
  suite_test::Child setup;
  ASSERT_TRUE(setup.Start(RealSetup()));
  ASSERT_TRUE(Press(&setup, "Install", IDCANCEL)) << "no directory page";
  ASSERT_TRUE(setup.Wait(kRunTimeout));
  EXPECT_EQ(kCancelled, setup.ExitCode());
  EXPECT_FALSE(Exists(InstallDir()));
  EXPECT_FALSE(KeyExists(kUninstallKey));
  EXPECT_EQ("", Differences(before, SuiteData()));
}

// Under Wine the user is an administrator: the text names the key whose
// own permissions refused, and does not send an administrator to log on
// as one.
TEST_F(InstallerExample, WithoutRightsOnNtSaysSo) {
  ASSERT_EQ(0u, ImportRegistry(SUITE_OLD_LAYOUT_REG));
  ASSERT_TRUE(AllowOnly(layout::kWarden, KEY_READ));
  ASSERT_TRUE(suite_test::EmulateRelease(kSetupName, "winxp"));
  suite_test::Child setup;
  ASSERT_TRUE(setup.Start(RealSetup()));
  const DialogSearch message = Shown(&setup, "administrator");
  ASSERT_NE(nullptr, message.dialog) << "no message box; the setup's exit code: " << setup.ExitCode();
  EXPECT_NE(std::string::npos, message.texts.find("although you are an administrator")) << message.texts;
  EXPECT_NE(std::string::npos, message.texts.find(std::string("HKEY_LOCAL_MACHINE\\") + layout::kWarden + " "))
      << message.texts;
  EXPECT_EQ(std::string::npos, message.texts.find("Log on")) << message.texts;
  ASSERT_TRUE(Press(&setup, "administrator", IDOK));
  ASSERT_TRUE(setup.Wait(kRunTimeout));
  EXPECT_EQ(kNoRights, setup.ExitCode());
  EXPECT_FALSE(Exists(InstallDir()));
}

// Started by the user, a setup whose conversion the registry refused
// names the half in a message box; the setup's window then shows that it
// stopped, in its caption and in a status line of one line, and the exit
// code is the same as when silent.
TEST_F(InstallerExample, RefusedHalfSaysSo) {
  ASSERT_EQ(0u, ImportRegistry(SUITE_OLD_LAYOUT_REG));
  ASSERT_TRUE(AllowOnly(layout::kWarden, KEY_READ));
  ASSERT_TRUE(suite_test::EmulateRelease(kSetupName, "win98"));
  suite_test::Child setup;
  ASSERT_TRUE(setup.Start(RealSetup()));
  ASSERT_TRUE(Press(&setup, "Install", IDOK)) << "no directory page";
  DialogSearch message;
  suite_test::WaitUntil([&] { return (message = DialogSaying(setup.Id(), "refused")).dialog || !setup.Running(); },
                        kWindowTimeout);
  ASSERT_NE(nullptr, message.dialog) << "no message box; the setup's exit code: " << setup.ExitCode();
  EXPECT_NE(std::string::npos, message.texts.find("scheduled recordings")) << message.texts;
  EXPECT_EQ(std::string::npos, message.texts.find("FM channel list")) << message.texts;
  PostMessageA(message.dialog, WM_COMMAND, IDOK, 0);
  const DialogSearch stopped = Shown(&setup, "not converted (see the details)");
  ASSERT_NE(nullptr, stopped.dialog) << "the window does not show the stop; the setup's exit code: "
                                     << setup.ExitCode();
  ExpectStoppedWindow(stopped.dialog, ": Installed, not all converted",
                      "Installed, but old settings are not converted (see the details)");
  // Stopped: Cancel is the window's one button that may be pressed.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(stopped.dialog, IDOK)));
  ASSERT_TRUE(Press(&setup, "not converted (see the details)", IDCANCEL));
  ASSERT_TRUE(setup.Wait(kRunTimeout));
  EXPECT_EQ(kNotConverted, setup.ExitCode());
}

// Started by the user, a setup whose program file cannot be written (a
// folder stands in its place) says which file and what to do, offering only Retry and Cancel (skipping it
// would report an installation without the program). Retry tries again;
// Cancel stops the setup: its window says so, and the exit code is 2.
TEST_F(InstallerExample, ProgramThatCannotBeWrittenSaysSo) {
  // A folder where the new copy of regmigrate.exe would be written.
  ASSERT_TRUE(CreateDirectoryA(InstallDir().c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((InstallDir() + "\\regmigrate.exe.new").c_str(), nullptr));
  ASSERT_TRUE(suite_test::EmulateRelease(kSetupName, "winxp"));
  suite_test::Child setup;
  ASSERT_TRUE(setup.Start(RealSetup()));
  ASSERT_TRUE(Press(&setup, "Install", IDOK)) << "no directory page";
  DialogSearch box = Shown(&setup, "cannot write");
  ASSERT_NE(nullptr, box.dialog) << "no message box; the setup's exit code: " << setup.ExitCode();
  EXPECT_NE(std::string::npos, box.texts.find(InstallDir() + "\\regmigrate.exe.new")) << box.texts;
  EXPECT_NE(nullptr, GetDlgItem(box.dialog, IDRETRY));
  EXPECT_NE(nullptr, GetDlgItem(box.dialog, IDCANCEL));
  EXPECT_EQ(nullptr, GetDlgItem(box.dialog, IDIGNORE));
  EXPECT_EQ(nullptr, GetDlgItem(box.dialog, IDABORT));
  const HWND first = box.dialog;
  PostMessageA(first, WM_COMMAND, IDRETRY, 0);
  suite_test::WaitUntil([&] { return !IsWindow(first); }, kWindowTimeout);
  box = Shown(&setup, "cannot write");
  ASSERT_NE(nullptr, box.dialog) << "Retry did not try again; the setup's exit code: " << setup.ExitCode();
  PostMessageA(box.dialog, WM_COMMAND, IDCANCEL, 0);
  const DialogSearch stopped = Shown(&setup, "Stopped:");
  ASSERT_NE(nullptr, stopped.dialog) << "the window does not show the stop; the setup's exit code: "
                                     << setup.ExitCode();
  ExpectStoppedWindow(stopped.dialog, ": Stopped", "Stopped: a program file could not be written (see the details)");
  ASSERT_TRUE(Press(&setup, "Stopped:", IDCANCEL));
  ASSERT_TRUE(setup.Wait(kRunTimeout));
  EXPECT_EQ(kStopped, setup.ExitCode());
  EXPECT_FALSE(KeyExists(kUninstallKey));
}

// A restart only when something waits for the next start of Windows. A
// fresh install needs none on any release: restarter.exe is not started
// and the exit code is 0. A repair while the installed regmigrate.exe is
// held open (not even to be read, so the setup cannot tell whether it is
// the same) leaves the new copy beside it for the next start: on 98 and ME
// the setup starts restarter.exe (its stand-in only waits, so no restart
// is requested) and ends with 1641; with /NORESTART, on any release, it
// starts nothing and ends with 3010. 1641 only for a restart that comes:
// while another process holds restarter.exe's mutex, restarter.exe would
// end at once, so the setup does not start it and ends with 3010, and so
// it does when restarter.exe cannot be started. The setup has ended by the
// time the process list is read, so a restarter.exe that it started is
// there.
TEST_F(InstallerExample, RestartsOnlyWhenAReplacementWaitsForTheNextStart) {
  for (const char* release : {"win95", "win98", "winme", "nt40", "win2k", "winxp"}) {
    SCOPED_TRACE(suite_test::RowTrace("fresh install on", release));
    Clean();
    EXPECT_EQ(0u, RunSetup(StandInSetup(), release));
    EXPECT_TRUE(Processes("restarter.exe").empty());
    EXPECT_TRUE(Exists(InstallDir() + "\\restarter.exe"));
  }
  const struct {
    const char* release;
    const char* arguments;
    std::string (*setup)();
    bool mutexHeld;  // by this test's process while the setup runs
    DWORD exitCode;
    bool restarterStarted;
  } rows[] = {
      {"win98", "/S", StandInSetup, false, kRestartStarted, true},
      {"winme", "/S", StandInSetup, false, kRestartStarted, true},
      {"win98", "/S /NORESTART", StandInSetup, false, kRestartNeeded, false},
      {"winme", "/S /NORESTART", StandInSetup, false, kRestartNeeded, false},
      {"win2k", "/S /NORESTART", StandInSetup, false, kRestartNeeded, false},
      {"winxp", "/S /NORESTART", StandInSetup, false, kRestartNeeded, false},
      {"win98", "/S", StandInSetup, true, kRestartNeeded, false},
      {"winme", "/S", StandInSetup, true, kRestartNeeded, false},
      {"win98", "/S", UnstartableSetup, false, kRestartNeeded, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(suite_test::RowTrace("in use on", row.release) + " " + row.arguments +
                 (row.mutexHeld ? ", the mutex held" : "") + (row.setup == UnstartableSetup ? ", unstartable" : ""));
    Clean();
    ASSERT_EQ(0u, RunSetup(row.setup(), "winxp"));
    const std::string held = InstallDir() + "\\regmigrate.exe";
    {
      const suite::FileHandle file = HoldOpen(held, 0);
      ASSERT_TRUE(file);
      const suite::KernelHandle mutex(row.mutexHeld ? CreateMutexA(nullptr, FALSE, kInstanceMutexName) : nullptr);
      ASSERT_EQ(row.mutexHeld, static_cast<bool>(mutex));
      EXPECT_EQ(row.exitCode, RunSetup(row.setup(), row.release, row.arguments));
      EXPECT_EQ(row.restarterStarted, !Processes("restarter.exe").empty());
    }
    EXPECT_TRUE(Exists(held + ".new")) << "no copy left for the next start";
  }
}

// Started by the user, a setup that needs a restart asks first; "No" ends
// it with 3010, and restarter.exe is not started. "Yes" while another
// process holds restarter.exe's mutex brings no restart either: the setup
// says so and ends with 3010.
TEST_F(InstallerExample, AsksBeforeRestarting) {
  const struct {
    const char* name;
    int answer;
    bool mutexHeld;
  } rows[] = {
      {"no", IDNO, false},
      {"yes, the mutex held", IDYES, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(suite_test::RowTrace("answer", row.name));
    Clean();
    ASSERT_EQ(0u, RunSetup(StandInSetup(), "winxp"));
    const suite::FileHandle file = HoldOpen(InstallDir() + "\\regmigrate.exe", 0);
    ASSERT_TRUE(file);
    const suite::KernelHandle mutex(row.mutexHeld ? CreateMutexA(nullptr, FALSE, kInstanceMutexName) : nullptr);
    ASSERT_TRUE(suite_test::EmulateRelease(kSetupName, "win98"));
    suite_test::Child setup;
    ASSERT_TRUE(setup.Start(StandInSetup()));
    ASSERT_TRUE(Press(&setup, "Install", IDOK)) << "no directory page";
    ASSERT_TRUE(Press(&setup, "Completed", IDOK)) << "no end of the installation";
    ASSERT_TRUE(Press(&setup, "Restart now?", row.answer)) << "no question; the setup's exit code: " << setup.ExitCode();
    if (row.mutexHeld) {
      const DialogSearch said = Shown(&setup, "could not restart Windows");
      ASSERT_NE(nullptr, said.dialog) << "no message box; the setup's exit code: " << setup.ExitCode();
      EXPECT_NE(std::string::npos, said.texts.find("Restart Windows yourself")) << said.texts;
      PostMessageA(said.dialog, WM_COMMAND, IDOK, 0);
    }
    ASSERT_TRUE(setup.Wait(kRunTimeout));
    EXPECT_EQ(kRestartNeeded, setup.ExitCode());
    EXPECT_TRUE(Processes("restarter.exe").empty());
  }
}

}  // namespace
