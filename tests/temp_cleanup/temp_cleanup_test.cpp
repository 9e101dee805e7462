// The temporary folder cleanup on the prefix's real system and temporary
// folders.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "caller.h"
#include "iat_hook.h"
#include "suite_test.h"
#include "suitelib/owners.h"
#include "suitelib/temp_cleanup.h"

namespace {

using suite_test::SystemDir;
using suite_test::TempDir;
using suite_test::Exists;

bool MakeFile(const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  return suite_test::WriteWholeFile(path, "x") && SetFileAttributesA(path.c_str(), attributes);
}

void MakeFiles(suite_test::Caller caller, const std::string& folder, int count, const char* prefix = "f") {
  const auto trace = caller.Trace();
  for (int i = 0; i < count; ++i) ASSERT_TRUE(MakeFile(folder + "\\" + prefix + std::to_string(i) + ".tmp")) << i;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  suite::FindHandle search(FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!search) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search.get(), &found));
  std::sort(names.begin(), names.end());
  return names;
}

// The five folders of the cleanup list, removed before and after each test.
class Cleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    zentaro_ = SystemDir() + "\\Zentaro";
    graphics_ = zentaro_ + "\\Graphics";
    zentaroD_ = TempDir() + "ZentaroD";
    winXp_ = zentaroD_ + "\\WinXP_2K";
    winMe_ = zentaroD_ + "\\Winme_98";
    setupDir_ = zentaroD_ + "\\SetupDir";
    RemoveAll();
  }
  void TearDown() override { RemoveAll(); }
  void RemoveAll() {
    suite_test::RemoveTree(zentaro_);
    suite_test::RemoveTree(zentaroD_);
    DeleteBeside();
  }
  void DeleteBeside() {
    for (const std::string& path : {TempDir() + "ZentaroD_beside.txt", TempDir() + "ZentaroD.txt"}) {
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
  }
  void MakeFolder(suite_test::Caller caller, const std::string& path) {
    const auto trace = caller.Trace();
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
  }

  std::string zentaro_, graphics_, zentaroD_, winXp_, winMe_, setupDir_;
};

TEST_F(Cleanup, TenFilesWithAReadOnlyOneGoWithTheirFolder) {
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winXp_);
  MakeFiles(SUITE_HERE, winXp_, 9);
  ASSERT_TRUE(MakeFile(winXp_ + "\\locked.tmp", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_FALSE(Exists(winXp_));
  EXPECT_TRUE(Exists(zentaroD_)) << "the last row keeps its folder";
}

TEST_F(Cleanup, OneHundredFiftyFilesTakeTwoCalls) {
  // Row 1, whose folder no later row looks into.
  MakeFolder(SUITE_HERE, zentaro_);
  MakeFolder(SUITE_HERE, graphics_);
  MakeFiles(SUITE_HERE, graphics_, 150);
  EXPECT_EQ(1, CleanTemporaryFolders());
  const size_t left = Entries(graphics_).size();
  EXPECT_GE(left, 49u) << "at most 101 entries, . and .. among them, per call";
  EXPECT_LT(left, 150u);
  EXPECT_TRUE(Exists(graphics_));
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_FALSE(Exists(graphics_)) << "the second call goes on and finishes";
  EXPECT_TRUE(Exists(zentaro_));
}

TEST_F(Cleanup, LaterRowsGoOnInAFolderThatAnEarlierRowLeftFull) {
  // Row 2 takes at most 101 entries of WinXP_2K and keeps the folder; row 5
  // then empties ZentaroD's subfolders, WinXP_2K among them, but removes none.
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winXp_);
  MakeFiles(SUITE_HERE, winXp_, 150);
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_TRUE(Exists(winXp_));
  EXPECT_TRUE(Entries(winXp_).empty());
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_FALSE(Exists(winXp_));
}

TEST_F(Cleanup, OneLevelOfSubfoldersIsEmptiedAndRemoved) {
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, setupDir_);
  MakeFolder(SUITE_HERE, setupDir_ + "\\Disk1");
  MakeFiles(SUITE_HERE, setupDir_ + "\\Disk1", 3);
  ASSERT_TRUE(MakeFile(setupDir_ + "\\Disk1\\ro.tmp", FILE_ATTRIBUTE_READONLY));
  MakeFolder(SUITE_HERE, setupDir_ + "\\Empty");
  MakeFiles(SUITE_HERE, setupDir_, 2);
  EmptyFolder((setupDir_).c_str(), 1);
  EXPECT_FALSE(Exists(setupDir_));
}

TEST_F(Cleanup, ADeeperFolderStaysWithItsParents) {
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winMe_);
  MakeFolder(SUITE_HERE, winMe_ + "\\Sub");
  MakeFolder(SUITE_HERE, winMe_ + "\\Sub\\Inner");
  ASSERT_TRUE(MakeFile(winMe_ + "\\Sub\\Inner\\deep.tmp"));
  MakeFiles(SUITE_HERE, winMe_ + "\\Sub", 2);
  MakeFiles(SUITE_HERE, winMe_, 2);
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_EQ(std::vector<std::string>{"Sub"}, Entries(winMe_));
  EXPECT_EQ(std::vector<std::string>{"Inner"}, Entries(winMe_ + "\\Sub"));
  EXPECT_EQ(std::vector<std::string>{"deep.tmp"}, Entries(winMe_ + "\\Sub\\Inner"));
}

TEST_F(Cleanup, TheLastRowEmptiesZentaroDAndKeepsItsFolders) {
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFiles(SUITE_HERE, zentaroD_, 3);
  MakeFolder(SUITE_HERE, zentaroD_ + "\\Keep");
  MakeFiles(SUITE_HERE, zentaroD_ + "\\Keep", 2);
  ASSERT_TRUE(MakeFile(zentaroD_ + "\\Keep\\ro.tmp", FILE_ATTRIBUTE_READONLY));
  MakeFolder(SUITE_HERE, zentaroD_ + "\\Keep\\Deeper");
  ASSERT_TRUE(MakeFile(zentaroD_ + "\\Keep\\Deeper\\deep.tmp"));
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_EQ(std::vector<std::string>{"Keep"}, Entries(zentaroD_));
  EXPECT_EQ(std::vector<std::string>{"Deeper"}, Entries(zentaroD_ + "\\Keep"));
  EXPECT_EQ(std::vector<std::string>{"deep.tmp"}, Entries(zentaroD_ + "\\Keep\\Deeper"));
}

TEST_F(Cleanup, RowOneRemovesOnlyGraphics) {
  MakeFolder(SUITE_HERE, zentaro_);
  MakeFolder(SUITE_HERE, graphics_);
  MakeFiles(SUITE_HERE, graphics_, 4);
  MakeFolder(SUITE_HERE, graphics_ + "\\Cache");
  MakeFiles(SUITE_HERE, graphics_ + "\\Cache", 2);
  // Beside the cleaned folder: a read-only file and a folder.
  ASSERT_TRUE(MakeFile(zentaro_ + "\\other.dat", FILE_ATTRIBUTE_READONLY));
  MakeFolder(SUITE_HERE, zentaro_ + "\\Fonts");
  ASSERT_TRUE(MakeFile(zentaro_ + "\\Fonts\\font.dat"));

  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_FALSE(Exists(graphics_));
  EXPECT_EQ((std::vector<std::string>{"Fonts", "other.dat"}), Entries(zentaro_));
  EXPECT_EQ(std::vector<std::string>{"font.dat"}, Entries(zentaro_ + "\\Fonts"));
  EXPECT_TRUE(GetFileAttributesA((zentaro_ + "\\other.dat").c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(Cleanup, FilesBesideTheCleanedFoldersAreUntouched) {
  ASSERT_TRUE(MakeFile(TempDir() + "ZentaroD_beside.txt", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(MakeFile(TempDir() + "ZentaroD.txt"));
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winXp_);
  MakeFiles(SUITE_HERE, winXp_, 2);
  const std::vector<std::string> before = Entries(TempDir());
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_EQ(before, Entries(TempDir()));
  EXPECT_TRUE(GetFileAttributesA((TempDir() + "ZentaroD_beside.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(Entries(zentaroD_).empty());
}

TEST_F(Cleanup, NoneOfTheFoldersPresentChangesNothing) {
  const std::vector<std::string> temp = Entries(TempDir());
  const std::vector<std::string> system = Entries(SystemDir());
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_EQ(temp, Entries(TempDir()));
  EXPECT_EQ(system, Entries(SystemDir()));
}

TEST_F(Cleanup, EmptyFolderOnMissingAndEmptyFolders) {
  EXPECT_EQ(0, EmptyFolder((TempDir() + "ZentaroD\\Missing").c_str(), 1));
  EXPECT_EQ(0, EmptyFolder(nullptr, 1));
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winXp_);
  EXPECT_EQ(1, EmptyFolder(winXp_.c_str(), 0));
  EXPECT_TRUE(Exists(winXp_)) << "kept unless asked";
  EXPECT_EQ(1, EmptyFolder(winXp_.c_str(), 1));
  EXPECT_FALSE(Exists(winXp_));
  // A file is no folder to search.
  ASSERT_TRUE(MakeFile(zentaroD_ + "\\plain.tmp"));
  EXPECT_EQ(0, EmptyFolder((zentaroD_ + "\\plain.tmp").c_str(), 1));
  EXPECT_TRUE(Exists(zentaroD_ + "\\plain.tmp"));
  EXPECT_EQ(0, EmptySubfolder((zentaroD_ + "\\plain.tmp").c_str(), 1));
  EXPECT_EQ(0, EmptySubfolder((zentaroD_ + "\\Missing").c_str(), 1));
}

TEST_F(Cleanup, AFileInUseStaysWithItsFolders) {
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, setupDir_);
  MakeFolder(SUITE_HERE, setupDir_ + "\\Sub");
  ASSERT_TRUE(MakeFile(setupDir_ + "\\Sub\\busy.tmp"));
  MakeFiles(SUITE_HERE, setupDir_ + "\\Sub", 2);
  ASSERT_TRUE(MakeFile(setupDir_ + "\\busy2.tmp"));
  suite::FileHandle busy(CreateFileA((setupDir_ + "\\Sub\\busy.tmp").c_str(), GENERIC_READ, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  suite::FileHandle busy2(CreateFileA((setupDir_ + "\\busy2.tmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(INVALID_HANDLE_VALUE, busy.get());
  ASSERT_NE(INVALID_HANDLE_VALUE, busy2.get());
  EXPECT_EQ(1, CleanTemporaryFolders());
  busy.reset();
  busy2.reset();
  EXPECT_EQ((std::vector<std::string>{"Sub", "busy2.tmp"}), Entries(setupDir_));
  EXPECT_EQ(std::vector<std::string>{"busy.tmp"}, Entries(setupDir_ + "\\Sub"));
}

TEST_F(Cleanup, AnEntryWhosePathWouldNotFitIsLeftAlone) {
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winXp_);
  MakeFiles(SUITE_HERE, winXp_, 2);
  // Folder path + "\" + this name is longer than 259 characters.
  const std::string longName(259 - winXp_.size(), 'n');
  // The ANSI calls stop at 260 characters; the wide ones with \\?\ do not.
  const std::string longPath = "\\\\?\\" + winXp_ + "\\" + longName;
  const std::wstring wideLongPath(longPath.begin(), longPath.end());
  suite::FileHandle file(CreateFileW(wideLongPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(INVALID_HANDLE_VALUE, file.get()) << longPath.size();
  file.reset();
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_EQ(std::vector<std::string>{longName}, Entries(winXp_));
  EXPECT_TRUE(DeleteFileW(wideLongPath.c_str()));
}

// Wine cannot make junctions or symbolic links (FSCTL_SET_REPARSE_POINT is
// not supported, CreateSymbolicLinkA does nothing), so the system is made to
// report a real folder named "linked" as one.
iat::Replacement* g_attributesHook = nullptr;

DWORD WINAPI AttributesWithLinks(LPCSTR path) {
  using Original = DWORD(WINAPI*)(LPCSTR);
  const DWORD attributes = reinterpret_cast<Original>(g_attributesHook->original())(path);
  const std::string name(path);
  const std::string suffix = "\\linked";
  if (attributes != INVALID_FILE_ATTRIBUTES && name.size() >= suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
  }
  return attributes;
}

TEST_F(Cleanup, NothingIsDeletedThroughALink) {
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winXp_);
  MakeFiles(SUITE_HERE, winXp_, 2);
  MakeFolder(SUITE_HERE, winXp_ + "\\linked");
  MakeFiles(SUITE_HERE, winXp_ + "\\linked", 3);
  MakeFolder(SUITE_HERE, zentaroD_ + "\\linked");
  MakeFiles(SUITE_HERE, zentaroD_ + "\\linked", 2);
  const std::string otherTree = SystemDir() + "\\Zentaro";
  MakeFolder(SUITE_HERE, otherTree);
  MakeFolder(SUITE_HERE, otherTree + "\\linked");  // the cleanup list's first row, reported as a link
  ASSERT_TRUE(MakeFile(otherTree + "\\linked\\target.dat"));
  {
    iat::Replacement hook("KERNEL32.dll", "GetFileAttributesA", reinterpret_cast<void*>(&AttributesWithLinks));
    ASSERT_TRUE(hook.installed());
    g_attributesHook = &hook;
    EXPECT_EQ(1, CleanTemporaryFolders());
    EXPECT_EQ(0, EmptyFolder((otherTree + "\\linked").c_str(), 1));
    g_attributesHook = nullptr;
  }
  EXPECT_EQ(std::vector<std::string>{"linked"}, Entries(winXp_));
  EXPECT_EQ(3u, Entries(winXp_ + "\\linked").size());
  EXPECT_EQ(2u, Entries(zentaroD_ + "\\linked").size());
  EXPECT_EQ(std::vector<std::string>{"target.dat"}, Entries(otherTree + "\\linked"));
}

}  // namespace
