// The library's paths under the double-byte code pages: every operation that
// composes a path from the system, Windows, current or temporary directory
// works when that directory's last folder name ends in a character whose
// second byte is 0x5C (表 in code page 932). The current and temporary
// directories are real; the system and Windows directories are steered
// through the import table to real folders of that kind.
#include <gtest/gtest.h>

#include <string>

#include "caller.h"
#include "code_pages.h"
#include "iat_hook.h"
#include "suite_test.h"
#include "suitelib/files.h"
#include "suitelib/owners.h"
#include "suitelib/temp_cleanup.h"
#include "suitelib/update_info.h"
#include "suitelib/update_info_rules.h"
#include "suitelib/versions.h"

using suite_test::Exists;
using suite_test::WriteWholeFile;

namespace {

std::string g_systemDir, g_windowsDir;

UINT GiveFolder(const std::string& folder, LPSTR buffer, UINT size) {
  if (folder.size() >= size) return static_cast<UINT>(folder.size() + 1);
  lstrcpynA(buffer, folder.c_str(), static_cast<int>(size));
  return static_cast<UINT>(folder.size());
}
UINT WINAPI FakeSystemDirectory(LPSTR buffer, UINT size) { return GiveFolder(g_systemDir, buffer, size); }
UINT WINAPI FakeWindowsDirectory(LPSTR buffer, UINT size) { return GiveFolder(g_windowsDir, buffer, size); }

class CodePagePaths : public suite_test::CodePageTest {
 protected:
  void SetUp() override {
    CodePageTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(systemHook_.installed() && windowsHook_.installed());
    // Folders of this test and code page alone: the tests run in parallel.
    const std::string cp =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
        std::to_string(page_->codePage);
    GetCurrentDirectoryA(sizeof savedCurrent_, savedCurrent_);
    system_ = Folder(SUITE_HERE, "cp_system_" + cp);
    windows_ = Folder(SUITE_HERE, "cp_windows_" + cp);
    current_ = Folder(SUITE_HERE, "cp_current_" + cp);
    temp_ = Folder(SUITE_HERE, "cp_temp_" + cp);
    g_systemDir = system_;
    g_windowsDir = windows_;
    ASSERT_TRUE(SetCurrentDirectoryA(current_.c_str()));
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", (temp_ + "\\").c_str()));
    ASSERT_TRUE(SetEnvironmentVariableA("TEMP", (temp_ + "\\").c_str()));
    char tempPath[MAX_PATH];
    ASSERT_EQ(temp_ + "\\", std::string(tempPath, GetTempPathA(sizeof tempPath, tempPath)));
    versioned_ = suite_test::BuiltFile(SUITE_VERSIONED_EXE);
  }
  void TearDown() override { SetCurrentDirectoryA(savedCurrent_); }

  // A fresh folder whose last name is the code page's two-byte character,
  // checked to reach the system as these very bytes.
  std::string Folder(suite_test::Caller caller, const std::string& tag) {
    const auto trace = caller.Trace();
    const std::string folder = suite_test::ScratchFolder(tag) + "\\" + suite_test::DoubleByteName(*page_, "");
    EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    WIN32_FIND_DATAA found;
    const suite::FindHandle search(FindFirstFileA(folder.c_str(), &found));
    EXPECT_TRUE(search.valid()) << "is the Unix locale there?";
    if (search) {
      EXPECT_EQ(suite_test::DoubleByteName(*page_, ""), std::string(found.cFileName));
    }
    return folder;
  }

  std::string system_, windows_, current_, temp_, versioned_;
  char savedCurrent_[MAX_PATH] = "";
  iat::Replacement systemHook_{"KERNEL32.dll", "GetSystemDirectoryA", reinterpret_cast<void*>(&FakeSystemDirectory)};
  iat::Replacement windowsHook_{"KERNEL32.dll", "GetWindowsDirectoryA",
                                reinterpret_cast<void*>(&FakeWindowsDirectory)};
};

TEST_F(CodePagePaths, CurrentDirectory) {
  ASSERT_TRUE(WriteWholeFile(current_ + "\\here.txt", "x"));
  ASSERT_TRUE(suite_test::CopyFileTo(versioned_, current_ + "\\tool.exe"));
  EXPECT_EQ(1, FindInCurrentDir("here.txt"));
  EXPECT_EQ(0, FindInCurrentDir("absent.txt"));
  EXPECT_EQ(1, FindInCurrentOrTember("here.txt"));
  char text[100] = "";
  EXPECT_EQ(1, GetCurrentDirFileVersion("tool.exe", text, sizeof text));
  EXPECT_STREQ("1.0.0.2", text);

  ASSERT_EQ(1, CreateTemberFolders());
  EXPECT_EQ(1, CopyCurrentToFolder(SuiteDir, "here.txt", "copied.txt"));
  EXPECT_TRUE(Exists(system_ + "\\Palvex\\copied.txt"));
  EXPECT_EQ(1, DeleteFromCurrentOrTember("here.txt"));
  EXPECT_FALSE(Exists(current_ + "\\here.txt"));

  // The update list found in the current directory, and copied as the
  // installed information below the system directory.
  ASSERT_TRUE(WriteWholeFile(current_ + "\\ZKupinfo.txt",
                             "[Palvex]\r\nTimeYear=2026\r\nTimeMon=12\r\nTimeDay=18\r\nTimeHour=1\r\nTimeMin=2\r\n"
                             "TimeSec=3\r\nVersionMax=1\r\nVersionMin=0\r\nFileName=list\r\n"));
  UpdateInfo info{};
  EXPECT_EQ(1, LoadUpdateList(&info));
  EXPECT_STREQ("list", UpdateFieldText(info.fileName).text);
  EXPECT_EQ(1, EnsureInstalledInfo());
  EXPECT_TRUE(Exists(system_ + "\\Palvex\\ZKinfo.ini"));
}

TEST_F(CodePagePaths, SystemDirectory) {
  ASSERT_EQ(1, CreateTemberFolders());
  const std::string tember = system_ + "\\Palvex\\Tember";
  EXPECT_TRUE(Exists(tember + "\\Library"));
  ASSERT_TRUE(WriteWholeFile(tember + "\\Library\\lib.txt", "x"));
  ASSERT_TRUE(WriteWholeFile(tember + "\\a.txt", "x"));
  EXPECT_EQ(1, FindInTemberLibrary("lib.txt"));
  EXPECT_EQ(1, FindInCurrentOrTember("a.txt"));
  EXPECT_EQ(1, CopyWithinTember("a.txt", "b.txt"));
  EXPECT_TRUE(Exists(tember + "\\b.txt"));
  EXPECT_EQ(1, CopyLibraryToFolder(TemberDir, "lib.txt", "lib2.txt"));
  EXPECT_TRUE(Exists(tember + "\\lib2.txt"));
  EXPECT_EQ(1, DeleteFromTember("b.txt"));
  EXPECT_FALSE(Exists(tember + "\\b.txt"));
  EXPECT_EQ(1, DeleteFromTemberLibrary("lib.txt"));
  EXPECT_FALSE(Exists(tember + "\\Library\\lib.txt"));

  ASSERT_TRUE(suite_test::CopyFileTo(versioned_, system_ + "\\tool.exe"));
  ASSERT_TRUE(suite_test::CopyFileTo(versioned_, system_ + "\\Palvex\\tool.exe"));
  EXPECT_EQ(1, HasVersionInfoInSystemDir("tool.exe"));
  char text[100] = "";
  EXPECT_EQ(1, GetSystemFileVersion("\\tool.exe", text, sizeof text));
  EXPECT_STREQ("1.0.0.2", text);
  text[0] = '\0';
  EXPECT_EQ(1, GetCodedFileVersion(SuiteDir, "tool.exe", text, sizeof text));
  EXPECT_STREQ("1.0.0.2", text);

  // The installed information below the system directory, saved and loaded.
  UpdateInfo info{};
  StoreUpdateText(info.fileName, "installed");
  EXPECT_EQ(1, SaveInstalledInfo(&info));
  UpdateInfo loaded{};
  EXPECT_EQ(1, LoadInstalledInfo(&loaded));
  EXPECT_STREQ("installed", UpdateFieldText(loaded.fileName).text);
}

TEST_F(CodePagePaths, WindowsDirectory) {
  ASSERT_TRUE(suite_test::CopyFileTo(versioned_, windows_ + "\\tool.exe"));
  EXPECT_EQ(1, ExistsInWindowsDir("\\", "tool.exe"));
  EXPECT_EQ(0, ExistsInWindowsDir("\\", "absent.exe"));
  EXPECT_EQ(1, HasVersionInfoInWindowsDir("\\", "tool.exe"));
  char text[100] = "";
  EXPECT_EQ(1, GetWindowsFileVersion("\\tool.exe", text, sizeof text));
  EXPECT_STREQ("1.0.0.2", text);
}

// The cleanup composes its folders from the system directory and from the
// temporary folder (which ends in a backslash after the two-byte character).
TEST_F(CodePagePaths, TemporaryFolderCleanup) {
  ASSERT_TRUE(CreateDirectoryA((system_ + "\\Zentaro").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((system_ + "\\Zentaro\\Graphics").c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(system_ + "\\Zentaro\\Graphics\\g.txt", "x"));
  ASSERT_TRUE(CreateDirectoryA((temp_ + "\\ZentaroD").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((temp_ + "\\ZentaroD\\SetupDir").c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(temp_ + "\\ZentaroD\\SetupDir\\s.txt", "x"));
  ASSERT_TRUE(WriteWholeFile(temp_ + "\\ZentaroD\\top.txt", "x"));

  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_FALSE(Exists(system_ + "\\Zentaro\\Graphics"));
  EXPECT_FALSE(Exists(temp_ + "\\ZentaroD\\SetupDir"));
  EXPECT_FALSE(Exists(temp_ + "\\ZentaroD\\top.txt"));
  EXPECT_TRUE(Exists(temp_ + "\\ZentaroD")) << "the last row empties its folder but keeps it";
  EXPECT_TRUE(Exists(temp_)) << "nothing above the cleaned folders is touched";
}

}  // namespace
