// The temporary folder cleanup on the prefix's real system and temporary
// folders.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "caller.h"
#include "iat_hook.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/owners.h"
#include "suitelib/temp_cleanup.h"

namespace {

using suite_test::SystemDir;
using suite_test::TempDir;
using suite_test::Exists;

// The attributes are set after the write, because a file that is already read-only cannot be
// opened for writing again. False comes back if either step fails.
bool MakeFile(const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  return suite_test::WriteWholeFile(path, "x") && SetFileAttributesA(path.c_str(), attributes);
}

// Names run from prefix + "0.tmp" up to count - 1, so two sets share a folder only if their
// prefixes differ. A failed ASSERT_TRUE leaves this helper alone; the calling test goes on with
// its next line.
void MakeFiles(suite_test::Caller caller, const std::string& folder, int count, const char* prefix = "f") {
  const auto trace = caller.Trace();
  for (int i = 0; i < count; ++i) ASSERT_TRUE(MakeFile(folder + "\\" + prefix + std::to_string(i) + ".tmp")) << i;
}

// A missing folder and an empty one both give an empty list, so a check that a folder was emptied
// but kept also needs Exists.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  suite::FindHandle search(FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!search) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search.get(), &found));
  // The sort goes by byte value, capitals before small letters: "Sub" comes before "busy2.tmp".
  // Expected lists must be written in that order.
  std::sort(names.begin(), names.end());
  return names;
}

// The five folders of the cleanup list, removed before and after each test.
class Cleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    zentaro_ = SystemDir() + "\\Zentaro";
    graphics_ = zentaro_ + "\\Graphics";
    // No separator is added here, unlike for SystemDir(): the temporary path is used as already
    // ending in a backslash.
    zentaroD_ = TempDir() + "ZentaroD";
    winXp_ = zentaroD_ + "\\WinXP_2K";
    winMe_ = zentaroD_ + "\\Winme_98";
    setupDir_ = zentaroD_ + "\\SetupDir";
    // Folders left by an aborted run would make CreateDirectoryA in MakeFolder fail, since it
    // refuses a folder that exists.
    RemoveAll();
  }
  void TearDown() override { RemoveAll(); }
  // Removing the two roots is enough, as Graphics lies below Zentaro and the other three folders
  // lie below ZentaroD.
  void RemoveAll() {
    suite_test::RemoveTree(zentaro_);
    suite_test::RemoveTree(zentaroD_);
    DeleteBeside();
  }
  void DeleteBeside() {
    for (const std::string& path : {TempDir() + "ZentaroD_beside.txt", TempDir() + "ZentaroD.txt"}) {
      // DeleteFileA refuses a read-only file, so the attribute goes first. Both results are
      // ignored because in most tests these files do not exist.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
  }
  // CreateDirectoryA makes a single level, so callers make the parents first, from the top down.
  void MakeFolder(suite_test::Caller caller, const std::string& path) {
    const auto trace = caller.Trace();
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
  }

  std::string zentaro_, graphics_, zentaroD_, winXp_, winMe_, setupDir_;
};

// Row 2 of the list covers WinXP_2K. Ten files plus "." and ".." are 12 entries, well under the
// limit for one call, so a single call also removes the folder.
TEST_F(Cleanup, TenFilesWithAReadOnlyOneGoWithTheirFolder) {
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winXp_);
  MakeFiles(SUITE_HERE, winXp_, 9);
  // Deleting this file takes two steps, clearing the attribute and then the deletion. If the first
  // were left out, the file would stay and hold its folder.
  ASSERT_TRUE(MakeFile(winXp_ + "\\locked.tmp", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_FALSE(Exists(winXp_));
  EXPECT_TRUE(Exists(zentaroD_)) << "the last row keeps its folder";
}

TEST_F(Cleanup, OneHundredFiftyFilesTakeTwoCalls) {
  // Row 1, whose folder no later row looks into; the 150 files in the folder
  // itself, then in a subfolder of it: the same limit holds at both levels.
  for (const std::string& sub : {std::string(), std::string("\\Cache")}) {
    SCOPED_TRACE(suite_test::RowTrace("subfolder", sub));
    // The second pass makes the same folders again, and SetUp runs once per test, not per pass.
    RemoveAll();
    const std::string full = graphics_ + sub;
    MakeFolder(SUITE_HERE, zentaro_);
    MakeFolder(SUITE_HERE, graphics_);
    // With an empty sub, full is graphics_ itself, and making it a second time would fail.
    if (!sub.empty()) MakeFolder(SUITE_HERE, full);
    MakeFiles(SUITE_HERE, full, 150);
    EXPECT_EQ(1, CleanTemporaryFolders());
    const size_t left = Entries(full).size();
    // The lower bound does not depend on the listing order: if neither "." nor ".." were among the
    // 101 entries, 101 files would go and 150 - 101 = 49 stay.
    EXPECT_GE(left, 49u) << "at most 101 entries, . and .. among them, per call";
    EXPECT_LT(left, 150u);
    // The system lists "." and ".." first: 99 files go, 51 stay.
    EXPECT_EQ(51u, left);
    EXPECT_TRUE(Exists(full));
    // Graphics stays in both passes: in the first it still holds files, in the second it still
    // holds Cache.
    EXPECT_TRUE(Exists(graphics_));
    // The 51 files left plus "." and ".." are 53 entries, below the limit, so this call reaches
    // the end of the listing and can remove the folders.
    EXPECT_EQ(1, CleanTemporaryFolders());
    EXPECT_FALSE(Exists(graphics_)) << "the second call goes on and finishes";
    EXPECT_TRUE(Exists(zentaro_));
  }
}

TEST_F(Cleanup, LaterRowsGoOnInAFolderThatAnEarlierRowLeftFull) {
  // Row 2 takes at most 101 entries of WinXP_2K and keeps the folder; row 5
  // then empties ZentaroD's subfolders, WinXP_2K among them, but removes none.
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winXp_);
  MakeFiles(SUITE_HERE, winXp_, 150);
  // Row 2 deletes 99 files and leaves 51. Row 5 meets those 51 as the contents of a subfolder, 53
  // entries with the dots, and deletes them in the same call.
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_TRUE(Exists(winXp_));
  EXPECT_TRUE(Entries(winXp_).empty());
  // Row 2 now finds an empty folder and removes it, which row 5 had not done.
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_FALSE(Exists(winXp_));
}

// EmptyFolder is called directly, so no later row of the list can add to the result. The second
// argument, 1, asks for the folder itself to be removed as well.
TEST_F(Cleanup, OneLevelOfSubfoldersIsEmptiedAndRemoved) {
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, setupDir_);
  MakeFolder(SUITE_HERE, setupDir_ + "\\Disk1");
  MakeFiles(SUITE_HERE, setupDir_ + "\\Disk1", 3);
  ASSERT_TRUE(MakeFile(setupDir_ + "\\Disk1\\ro.tmp", FILE_ATTRIBUTE_READONLY));
  // A subfolder with nothing in it has to go too, or it would keep SetupDir from being removed.
  MakeFolder(SUITE_HERE, setupDir_ + "\\Empty");
  MakeFiles(SUITE_HERE, setupDir_, 2);
  EmptyFolder((setupDir_).c_str(), 1);
  EXPECT_FALSE(Exists(setupDir_));
}

// Files are deleted in the folder and one level below it, not deeper. Inner therefore keeps
// deep.tmp, a non-empty Inner cannot be removed, and so Sub and Winme_98 stay as well.
TEST_F(Cleanup, ADeeperFolderStaysWithItsParents) {
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winMe_);
  MakeFolder(SUITE_HERE, winMe_ + "\\Sub");
  MakeFolder(SUITE_HERE, winMe_ + "\\Sub\\Inner");
  ASSERT_TRUE(MakeFile(winMe_ + "\\Sub\\Inner\\deep.tmp"));
  MakeFiles(SUITE_HERE, winMe_ + "\\Sub", 2);
  MakeFiles(SUITE_HERE, winMe_, 2);
  // The result is 1 even though a folder of the list could not be removed; it does not report
  // whether everything went.
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_EQ(std::vector<std::string>{"Sub"}, Entries(winMe_));
  EXPECT_EQ(std::vector<std::string>{"Inner"}, Entries(winMe_ + "\\Sub"));
  EXPECT_EQ(std::vector<std::string>{"deep.tmp"}, Entries(winMe_ + "\\Sub\\Inner"));
}

// Row 5 deletes the files in ZentaroD and in its direct subfolders, read-only ones included, and
// removes no folder. Deeper is one level too low, so its file stays.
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

// The parent of a cleaned folder is not searched: other.dat and Fonts lie beside Graphics and must
// survive with their attributes.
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
  // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<std::string>{"Fonts", "other.dat"}), Entries(zentaro_));
  EXPECT_EQ(std::vector<std::string>{"font.dat"}, Entries(zentaro_ + "\\Fonts"));
  EXPECT_TRUE(GetFileAttributesA((zentaro_ + "\\other.dat").c_str()) & FILE_ATTRIBUTE_READONLY);
}

// Both file names begin with the folder name ZentaroD, so a match by prefix or wildcard instead of
// by exact folder would hit them.
TEST_F(Cleanup, FilesBesideTheCleanedFoldersAreUntouched) {
  ASSERT_TRUE(MakeFile(TempDir() + "ZentaroD_beside.txt", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(MakeFile(TempDir() + "ZentaroD.txt"));
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winXp_);
  MakeFiles(SUITE_HERE, winXp_, 2);
  // The listing is taken after ZentaroD is made, since that folder outlives the cleanup and
  // belongs in both lists. Another program that adds or removes a temporary file in between would
  // make the comparison fail.
  const std::vector<std::string> before = Entries(TempDir());
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_EQ(before, Entries(TempDir()));
  EXPECT_TRUE(GetFileAttributesA((TempDir() + "ZentaroD_beside.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(Entries(zentaroD_).empty());
}

// SetUp has already removed the folders of the list. The names directly in both parent folders are
// compared, so a folder created by the cleanup would show up.
TEST_F(Cleanup, NoneOfTheFoldersPresentChangesNothing) {
  const std::vector<std::string> temp = Entries(TempDir());
  const std::vector<std::string> system = Entries(SystemDir());
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_EQ(temp, Entries(TempDir()));
  EXPECT_EQ(system, Entries(SystemDir()));
}

// EmptyFolder returns 0 when there is no folder to work on (missing path, null or a plain file)
// and 1 when it has gone through one, whether or not it was asked to remove it.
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
  // EmptySubfolder follows the same rule for a plain file and a missing path.
  EXPECT_EQ(0, EmptySubfolder((zentaroD_ + "\\plain.tmp").c_str(), 1));
  EXPECT_EQ(0, EmptySubfolder((zentaroD_ + "\\Missing").c_str(), 1));
}

TEST_F(Cleanup, AFileInUseStaysWithItsFolders) {
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, setupDir_);
  MakeFolder(SUITE_HERE, setupDir_ + "\\Sub");
  // Read-only as well: the attribute is cleared before the deletion fails,
  // and stays cleared.
  ASSERT_TRUE(MakeFile(setupDir_ + "\\Sub\\busy.tmp", FILE_ATTRIBUTE_READONLY));
  MakeFiles(SUITE_HERE, setupDir_ + "\\Sub", 2);
  ASSERT_TRUE(MakeFile(setupDir_ + "\\busy2.tmp", FILE_ATTRIBUTE_READONLY));
  // Share mode 0 makes any other attempt to open the file for deletion fail, while its attributes
  // can still be changed. Both handles must stay open until the cleanup has returned.
  suite::FileHandle busy(CreateFileA((setupDir_ + "\\Sub\\busy.tmp").c_str(), GENERIC_READ, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  suite::FileHandle busy2(CreateFileA((setupDir_ + "\\busy2.tmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  // Without a held handle the cleanup would simply delete the files, so a failed open ends the
  // test here.
  ASSERT_NE(INVALID_HANDLE_VALUE, busy.get());
  ASSERT_NE(INVALID_HANDLE_VALUE, busy2.get());
  EXPECT_EQ(1, CleanTemporaryFolders());
  busy.reset();
  busy2.reset();
  // The files f0.tmp and f1.tmp in Sub are gone although busy.tmp beside them could not be
  // deleted: one failure does not stop the rest.
  EXPECT_EQ((std::vector<std::string>{"Sub", "busy2.tmp"}), Entries(setupDir_));
  EXPECT_EQ(std::vector<std::string>{"busy.tmp"}, Entries(setupDir_ + "\\Sub"));
  for (const std::string& path : {setupDir_ + "\\Sub\\busy.tmp", setupDir_ + "\\busy2.tmp"}) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the read-only bit among them, so a missing file is
    // told apart first.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, attributes) << path;
    EXPECT_EQ(0u, attributes & FILE_ATTRIBUTE_READONLY) << path;
  }
}

TEST_F(Cleanup, AnEntryWhosePathWouldNotFitIsLeftAlone) {
  // The ANSI calls stop at 260 characters; the wide ones with \\?\ do not.
  // They are NT's, looked up: 95 to ME have them only as stubs that fail.
  if (suite_test::On95Family())
    GTEST_SKIP() << "95 to ME have no wide file calls and no \\\\?\\ paths, through which an entry longer "
                    "than MAX_PATH is made here";
  const auto createWide = suite_test::LoadedFunction<decltype(&CreateFileW)>("kernel32.dll", "CreateFileW");
  const auto deleteWide = suite_test::LoadedFunction<decltype(&DeleteFileW)>("kernel32.dll", "DeleteFileW");
  ASSERT_TRUE(createWide && deleteWide);
  MakeFolder(SUITE_HERE, zentaroD_);
  MakeFolder(SUITE_HERE, winXp_);
  MakeFiles(SUITE_HERE, winXp_, 2);
  // Folder path + "\" + this name is longer than 259 characters.
  const std::string longName(259 - winXp_.size(), 'n');
  const std::string longPath = "\\\\?\\" + winXp_ + "\\" + longName;
  const std::wstring wideLongPath(longPath.begin(), longPath.end());
  suite::FileHandle file(createWide(wideLongPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(INVALID_HANDLE_VALUE, file.get()) << longPath.size();
  file.reset();
  EXPECT_EQ(1, CleanTemporaryFolders());
  EXPECT_EQ(std::vector<std::string>{longName}, Entries(winXp_));
  EXPECT_TRUE(deleteWide(wideLongPath.c_str()));
}

// Wine cannot make junctions or symbolic links (FSCTL_SET_REPARSE_POINT is
// not supported, CreateSymbolicLinkA does nothing), so the system is made to
// report a real folder named "linked" as one.
iat::Replacement* g_attributesHook = nullptr;

// One more folder reported as a link, by its full path; empty for none.
std::string g_linkedFolder;

// The path with each run of backslashes as one, in capitals: the cleanup's
// paths below the temporary folder carry a doubled backslash.
std::string Plain(const std::string& path) {
  std::string plain;
  for (char c : path) {
    // A backslash is dropped when the last character kept is one too: C:\Temp\\a and c:\temp\a
    // both become C:\TEMP\A.
    if (c == '\\' && !plain.empty() && plain.back() == '\\') continue;
    // Letters outside a to z are left as they are, so paths that differ in the case of other
    // letters count as different.
    plain.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
  }
  return plain;
}

// Whether path lies strictly below folder.
bool IsBelow(const std::string& path, const std::string& folder) {
  // The added backslash makes the match end at a whole folder name; otherwise ZentaroD would count
  // as lying below Zentaro.
  const std::string p = Plain(path), f = Plain(folder) + "\\";
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0;
}

// Stands in for GetFileAttributesA and adds the link bit to what the system reports. The real
// function is reached through the hook's stored pointer, since a call by name would go through the
// import table and come back here. g_attributesHook must be set before anything calls this, and
// path must not be null.
DWORD WINAPI AttributesWithLinks(LPCSTR path) {
  using Original = DWORD(WINAPI*)(LPCSTR);
  const DWORD attributes = reinterpret_cast<Original>(g_attributesHook->original())(path);
  const std::string name(path);
  // The leading backslash is part of the suffix, so a folder named "unlinked" does not match. This
  // comparison is case-sensitive, unlike the one with g_linkedFolder.
  const std::string suffix = "\\linked";
  if (attributes != INVALID_FILE_ATTRIBUTES && name.size() >= suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && !g_linkedFolder.empty() && Plain(name) == Plain(g_linkedFolder)) {
    return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
  }
  return attributes;
}

// Links are placed in a folder that row 2 empties and among the subfolders that row 5 empties.
// Each holds files that the cleanup would delete if it took the link for an ordinary folder.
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
    // Set before the first call that looks up attributes, and cleared below before hook goes out
    // of scope, so that the pointer never outlives its object.
    g_attributesHook = &hook;
    EXPECT_EQ(1, CleanTemporaryFolders());
    // Given a link as the folder itself, EmptyFolder returns 0, as it does for a path that is no
    // folder.
    EXPECT_EQ(0, EmptyFolder((otherTree + "\\linked").c_str(), 1));
    g_attributesHook = nullptr;
  }
  // The link also blocks the removal of WinXP_2K: its two files are gone, but it is not empty.
  EXPECT_EQ(std::vector<std::string>{"linked"}, Entries(winXp_));
  EXPECT_EQ(3u, Entries(winXp_ + "\\linked").size());
  EXPECT_EQ(2u, Entries(zentaroD_ + "\\linked").size());
  EXPECT_EQ(std::vector<std::string>{"target.dat"}, Entries(otherTree + "\\linked"));
}

// Every path that the cleanup searched, changed or removed below the folder
// reported as a link.
std::vector<std::string> g_touchedBelowLink;
// The real functions, which the Note functions below call. They are filled from the hooks before
// the cleanup starts and would be null until then.
decltype(&FindFirstFileA) g_findFirst;
decltype(&SetFileAttributesA) g_setAttributes;
decltype(&DeleteFileA) g_deleteFile;
decltype(&RemoveDirectoryA) g_removeDirectory;

// A search for the link's path plus "\*" counts as below the link and is noted. A call on the link
// folder itself is not, but its removal would show in the Tree comparison.
void NoteIfBelowLink(const char* call, LPCSTR path) {
  if (IsBelow(path, g_linkedFolder)) g_touchedBelowLink.push_back(std::string(call) + " " + path);
}
// The comma operator notes the path first and then returns the real call's result, so attempts
// that fail are recorded too.
HANDLE WINAPI NoteFindFirst(LPCSTR p, LPWIN32_FIND_DATAA d) { return NoteIfBelowLink("FindFirstFileA", p), g_findFirst(p, d); }
BOOL WINAPI NoteSetAttributes(LPCSTR p, DWORD a) { return NoteIfBelowLink("SetFileAttributesA", p), g_setAttributes(p, a); }
BOOL WINAPI NoteDeleteFile(LPCSTR p) { return NoteIfBelowLink("DeleteFileA", p), g_deleteFile(p); }
BOOL WINAPI NoteRemoveDirectory(LPCSTR p) { return NoteIfBelowLink("RemoveDirectoryA", p), g_removeDirectory(p); }

// Every file and folder below root with its attributes, one "name|attributes"
// line each, sorted.
void ListTree(const std::string& root, const std::string& relative, std::vector<std::string>& out) {
  // relative starts empty and gains a backslash and a name at each level, so the lines do not
  // contain root.
  for (const std::string& name : Entries(root + relative)) {
    const std::string path = relative + "\\" + name;
    const DWORD attributes = GetFileAttributesA((root + path).c_str());
    out.push_back(path + "|" + std::to_string(attributes));
    // INVALID_FILE_ATTRIBUTES has the directory bit set as well, so it is ruled out before going
    // deeper.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ListTree(root, path, out);
  }
}
// With the attributes in each line, a file that survives but loses its read-only flag still makes
// two listings differ. It is called while no hook is in place, so it sees the real attributes.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> out;
  ListTree(root, "", out);
  std::sort(out.begin(), out.end());
  return out;
}

// Six runs put the link at a root or at one of the four removed folders. Each run builds the full
// tree, cleans it with all five file calls watched, then checks that nothing below the link was
// touched and that the other rows did their work.
TEST_F(Cleanup, NothingIsDeletedThroughALinkAtAnyDepth) {
  // Rows 1 to 4 remove their folders, row 5 empties ZentaroD.
  const std::string removedRows[] = {graphics_, winXp_, winMe_, setupDir_};
  struct LinkCase {
    bool system;  // below the system directory, else the temporary folder
    const char* folder;
  };
  const LinkCase cases[] = {
      {true, "Zentaro"},           {true, "Zentaro\\Graphics"},   {false, "ZentaroD"},
      {false, "ZentaroD\\WinXP_2K"}, {false, "ZentaroD\\Winme_98"}, {false, "ZentaroD\\SetupDir"},
  };
  for (const LinkCase& c : cases) {
    const std::string link = (c.system ? SystemDir() + "\\" : TempDir()) + c.folder;
    SCOPED_TRACE(suite_test::RowTrace("link", link));
    RemoveAll();
    MakeFolder(SUITE_HERE, zentaro_);
    MakeFolder(SUITE_HERE, zentaroD_);
    // The prefix "d" marks the files that row 5 should delete; the folder names beside them begin
    // with capitals.
    MakeFiles(SUITE_HERE, zentaroD_, 2, "d");
    for (const std::string& folder : removedRows) {
      MakeFolder(SUITE_HERE, folder);
      MakeFiles(SUITE_HERE, folder, 2);
      ASSERT_TRUE(MakeFile(folder + "\\ro.tmp", FILE_ATTRIBUTE_READONLY));
      MakeFolder(SUITE_HERE, folder + "\\Sub");
      MakeFiles(SUITE_HERE, folder + "\\Sub", 2, "s");
    }
    const std::vector<std::string> before = Tree(link);
    // Two empty listings would compare equal later and prove nothing.
    ASSERT_FALSE(before.empty());
    g_linkedFolder = link;
    g_touchedBelowLink.clear();
    {
      iat::Replacement attributes("KERNEL32.dll", "GetFileAttributesA", reinterpret_cast<void*>(&AttributesWithLinks));
      iat::Replacement find("KERNEL32.dll", "FindFirstFileA", reinterpret_cast<void*>(&NoteFindFirst));
      iat::Replacement set("KERNEL32.dll", "SetFileAttributesA", reinterpret_cast<void*>(&NoteSetAttributes));
      iat::Replacement remove("KERNEL32.dll", "DeleteFileA", reinterpret_cast<void*>(&NoteDeleteFile));
      iat::Replacement removeFolder("KERNEL32.dll", "RemoveDirectoryA", reinterpret_cast<void*>(&NoteRemoveDirectory));
      // A function that could not be replaced would leave its calls unrecorded, and an empty list
      // of touched paths would then mean nothing.
      ASSERT_TRUE(attributes.installed() && find.installed() && set.installed() && remove.installed() &&
                  removeFolder.installed());
      g_attributesHook = &attributes;
      g_findFirst = reinterpret_cast<decltype(g_findFirst)>(find.original());
      g_setAttributes = reinterpret_cast<decltype(g_setAttributes)>(set.original());
      g_deleteFile = reinterpret_cast<decltype(g_deleteFile)>(remove.original());
      g_removeDirectory = reinterpret_cast<decltype(g_removeDirectory)>(removeFolder.original());
      EXPECT_EQ(1, CleanTemporaryFolders());
      g_attributesHook = nullptr;
    }
    // Cleared so that the later checks and the next run do not see a link left from this one.
    g_linkedFolder.clear();
    EXPECT_EQ(std::vector<std::string>{}, g_touchedBelowLink);
    EXPECT_EQ(before, Tree(link));
    // The rows that do not pass through the link still run.
    for (const std::string& folder : removedRows) {
      // With the link at Zentaro, Graphics lies below it and is skipped here, while the three
      // folders below ZentaroD must be gone. With the link at WinXP_2K, just that one is skipped.
      if (Plain(folder) != Plain(link) && !IsBelow(folder, link)) {
        EXPECT_FALSE(Exists(folder)) << folder;
      }
    }
    // Row 5 is checked only if the link is not ZentaroD itself. Folders that stay, such as a
    // linked WinXP_2K, are allowed; names beginning with "d" are not.
    if (!IsBelow(zentaroD_, link) && Plain(zentaroD_) != Plain(link)) {
      for (const std::string& name : Entries(zentaroD_)) EXPECT_NE('d', name[0]) << "row 5 left " << name;
    }
  }
}

// Every row's folder with two files, and two files of ZentaroD's own for
// row 5.
void MakeEveryRow(suite_test::Caller caller, const std::string& zentaro, const std::string& zentaroD,
                  const std::vector<std::string>& removedRows) {
  const auto trace = caller.Trace();
  ASSERT_TRUE(CreateDirectoryA(zentaro.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(zentaroD.c_str(), nullptr));
  MakeFiles(SUITE_HERE, zentaroD, 2, "d");
  for (const std::string& folder : removedRows) {
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    MakeFiles(SUITE_HERE, folder, 2);
  }
}

// The rows that ran, as "1 2 3 4 5 ": rows 1 to 4 remove their folders,
// row 5 deletes the files of ZentaroD itself.
std::string RowsThatRan(const std::string& zentaroD, const std::vector<std::string>& removedRows) {
  std::string rows;
  for (size_t i = 0; i < removedRows.size(); ++i)
    if (!Exists(removedRows[i])) rows += std::to_string(i + 1) + " ";
  if (Exists(zentaroD) && !Exists(zentaroD + "\\d0.tmp") && !Exists(zentaroD + "\\d1.tmp")) rows += "5 ";
  return rows;
}

// The folder queries and attributes as the system may answer them: a query
// that gives 0 and sets no error (its buffer filled all the same), a
// folder that exists but whose attributes cannot be read, and a base folder
// that is itself a link, with every folder above it.
bool g_systemQueryFails = false, g_tempQueryFails = false;
std::string g_systemDir, g_tempDir;
std::string g_unreadable;
std::string g_linkedBase;
decltype(&GetSystemDirectoryA) g_systemQuery;
decltype(&GetTempPathA) g_tempQuery;

UINT WINAPI SystemDirectoryFailing(LPSTR out, UINT size) {
  if (!g_systemQueryFails) return g_systemQuery(out, size);
  lstrcpynA(out, g_systemDir.c_str(), static_cast<int>(size));
  SetLastError(ERROR_SUCCESS);
  return 0;
}
DWORD WINAPI TempPathFailing(DWORD size, LPSTR out) {
  if (!g_tempQueryFails) return g_tempQuery(size, out);
  lstrcpynA(out, g_tempDir.c_str(), static_cast<int>(size));
  SetLastError(ERROR_SUCCESS);
  return 0;
}

// The path without the backslashes that end it.
std::string Trimmed(const std::string& path) {
  std::string plain = Plain(path);
  while (!plain.empty() && plain.back() == '\\') plain.pop_back();
  return plain;
}

DWORD WINAPI SteeredAttributes(LPCSTR path) {
  using Original = DWORD(WINAPI*)(LPCSTR);
  const DWORD attributes = reinterpret_cast<Original>(g_attributesHook->original())(path);
  const std::string name = Trimmed(path);
  if (!g_unreadable.empty() && name == Trimmed(g_unreadable)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string base = Trimmed(g_linkedBase);
  if (attributes != INVALID_FILE_ATTRIBUTES && !base.empty() &&
      (name == base || base.compare(0, name.size() + 1, name + "\\") == 0))
    return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
  return attributes;
}

// A base folder query that fails without an error counts as failed: its
// rows touch nothing, whatever the buffer holds; a folder above a row whose
// attributes cannot be read skips that row (and row 5, which cannot judge
// ZentaroD, does nothing either); a base folder that is a link (a
// redirected temporary folder), with every folder above it, stops nothing:
// only the folders below the base are judged.
TEST_F(Cleanup, OnlyTheFoldersBelowTheBaseAreJudgedAndAFailedQueryTouchesNothing) {
  const std::vector<std::string> removedRows = {graphics_, winXp_, winMe_, setupDir_};
  g_systemDir = SystemDir();
  g_tempDir = TempDir();
  struct Row {
    const char* what;
    bool systemFails, tempFails;
    std::string unreadable, linkedBase;
    const char* ran;
  };
  const Row rows[] = {
      /* 0 */ {"every query answers", false, false, "", "", "1 2 3 4 5 "},
      /* 1 */ {"the system directory query gives 0 without an error", true, false, "", "", "2 3 4 5 "},
      /* 2 */ {"the temporary folder query gives 0 without an error", false, true, "", "", "1 "},
      /* 3 */ {"Zentaro's attributes cannot be read", false, false, zentaro_, "", "2 3 4 5 "},
      /* 4 */ {"ZentaroD's attributes cannot be read", false, false, zentaroD_, "", "1 "},
      /* 5 */ {"the system directory is a link", false, false, "", g_systemDir, "1 2 3 4 5 "},
      /* 6 */ {"the temporary folder is a link", false, false, "", g_tempDir, "1 2 3 4 5 "},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(suite_test::RowTrace("row", i, "what", row.what));
    RemoveAll();
    MakeEveryRow(SUITE_HERE, zentaro_, zentaroD_, removedRows);
    {
      iat::Replacement system("KERNEL32.dll", "GetSystemDirectoryA", reinterpret_cast<void*>(&SystemDirectoryFailing));
      iat::Replacement temp("KERNEL32.dll", "GetTempPathA", reinterpret_cast<void*>(&TempPathFailing));
      iat::Replacement attributes("KERNEL32.dll", "GetFileAttributesA", reinterpret_cast<void*>(&SteeredAttributes));
      ASSERT_TRUE(system.installed() && temp.installed() && attributes.installed());
      g_attributesHook = &attributes;
      g_systemQuery = reinterpret_cast<decltype(g_systemQuery)>(system.original());
      g_tempQuery = reinterpret_cast<decltype(g_tempQuery)>(temp.original());
      g_systemQueryFails = row.systemFails;
      g_tempQueryFails = row.tempFails;
      g_unreadable = row.unreadable;
      g_linkedBase = row.linkedBase;
      EXPECT_EQ(1, CleanTemporaryFolders());
      g_systemQueryFails = g_tempQueryFails = false;
      g_unreadable.clear();
      g_linkedBase.clear();
      g_attributesHook = nullptr;
    }
    EXPECT_EQ(row.ran, RowsThatRan(zentaroD_, removedRows));
  }
}

}  // namespace
