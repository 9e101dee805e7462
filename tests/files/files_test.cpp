// The suite's file operations on real folders: the system directory's
// suite folders of this test's own prefix and a scratch current directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller.h"
#include "iat_hook.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/files.h"

namespace {

using suite_test::Exists;

// Runs the suite's find, delete, copy and start operations on real files and checks what is left
// on disk. The fixture makes the shared folders, switches to a scratch current directory and
// afterwards removes the paths it has recorded. Two helpers replace import table entries: one
// counts file-system calls and passes them on, the other decides what the directory queries
// answer. Both keep their state in globals, since the replacement functions have no object to
// reach, so one instance of each may live at a time. Steered answers have to be reset before real
// folders are asked for again.
bool IsReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would pass
  // as read-only.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Counts the library's file-system calls through the test program's import
// table, so a test can show that an operation touched nothing.
int g_touches = 0;  // every counted call
// The functions below that raise this count raise g_touches too, so a change is also a touch.
int g_changes = 0;  // calls that change something
// The real functions, filled in by the FileCallCounter constructor. The counting functions must
// call through these pointers: a call by name would go through the replaced import entry and come
// back to the counter.
decltype(&GetFileAttributesA) g_getAttributes;
decltype(&SetFileAttributesA) g_setAttributes;
decltype(&DeleteFileA) g_deleteFile;
decltype(&CopyFileA) g_copyFile;
decltype(&CreateDirectoryA) g_createDirectory;
decltype(&WinExec) g_winExec;
decltype(&GetFileVersionInfoSizeA) g_versionSize;

// The comma operator counts first and calls second, so a call that fails is counted as well.
// Reading attributes is a touch but no change, which lets a test allow a lookup while forbidding
// any effect.
DWORD WINAPI CountGetFileAttributes(LPCSTR p) { return ++g_touches, g_getAttributes(p); }
BOOL WINAPI CountSetFileAttributes(LPCSTR p, DWORD a) { return ++g_touches, ++g_changes, g_setAttributes(p, a); }
BOOL WINAPI CountDeleteFile(LPCSTR p) { return ++g_touches, ++g_changes, g_deleteFile(p); }
BOOL WINAPI CountCopyFile(LPCSTR s, LPCSTR t, BOOL f) { return ++g_touches, ++g_changes, g_copyFile(s, t, f); }
BOOL WINAPI CountCreateDirectory(LPCSTR p, LPSECURITY_ATTRIBUTES s) { return ++g_touches, ++g_changes, g_createDirectory(p, s); }
// Starting a program counts as a change, so a test that expects no changes also proves that
// nothing was started.
UINT WINAPI CountWinExec(LPCSTR c, UINT s) { return ++g_touches, ++g_changes, g_winExec(c, s); }
DWORD WINAPI CountVersionSize(LPCSTR p, LPDWORD h) { return ++g_touches, g_versionSize(p, h); }

// Create this after the test has made its files: the fixture's own calls to the same functions go
// through the same import table and would be counted too. Where that can't be arranged, clear()
// before the operation does the same job.
class FileCallCounter {
 public:
  FileCallCounter()
      : get_("KERNEL32.dll", "GetFileAttributesA", reinterpret_cast<void*>(&CountGetFileAttributes)),
        set_("KERNEL32.dll", "SetFileAttributesA", reinterpret_cast<void*>(&CountSetFileAttributes)),
        delete_("KERNEL32.dll", "DeleteFileA", reinterpret_cast<void*>(&CountDeleteFile)),
        copy_("KERNEL32.dll", "CopyFileA", reinterpret_cast<void*>(&CountCopyFile)),
        create_("KERNEL32.dll", "CreateDirectoryA", reinterpret_cast<void*>(&CountCreateDirectory)),
        exec_("KERNEL32.dll", "WinExec", reinterpret_cast<void*>(&CountWinExec)),
        version_("VERSION.dll", "GetFileVersionInfoSizeA", reinterpret_cast<void*>(&CountVersionSize)) {
    // The originals must be stored before the first counted call, because the counting functions
    // forward to them without a check. The counts are zeroed last, so a new counter starts at 0
    // whatever an earlier one left behind.
    g_getAttributes = reinterpret_cast<decltype(g_getAttributes)>(get_.original());
    g_setAttributes = reinterpret_cast<decltype(g_setAttributes)>(set_.original());
    g_deleteFile = reinterpret_cast<decltype(g_deleteFile)>(delete_.original());
    g_copyFile = reinterpret_cast<decltype(g_copyFile)>(copy_.original());
    g_createDirectory = reinterpret_cast<decltype(g_createDirectory)>(create_.original());
    g_winExec = reinterpret_cast<decltype(g_winExec)>(exec_.original());
    g_versionSize = reinterpret_cast<decltype(g_versionSize)>(version_.original());
    g_touches = g_changes = 0;
  }
  // Tests assert this before relying on a count: with a replacement not in place, a count of 0
  // would prove nothing.
  bool installed() const {
    return get_.installed() && set_.installed() && delete_.installed() && copy_.installed() &&
           create_.installed() && exec_.installed() && version_.installed();
  }
  int touches() const { return g_touches; }
  int changes() const { return g_changes; }
  // Lets one counter serve a whole table, with each row counted from 0.
  void clear() { g_touches = g_changes = 0; }

 private:
  iat::Replacement get_, set_, delete_, copy_, create_, exec_, version_;
};

// What the system, Windows and current directory queries answer the library
// while a FolderSteering lives: the real folder, nothing (the query fails),
// or a given text, which may be too long for the caller's buffer.
struct FolderAnswer {
  // The default matters: Reset assigns fresh FolderAnswer objects, and kReal is what sends the
  // queries back to the real functions.
  enum Kind { kReal, kNone, kGiven } kind = kReal;
  // Read only for kGiven. A row may set it together with kNone, where it has no effect.
  std::string text;
};
// The steering functions read these on each query, so a test changes an answer by plain assignment
// while the replacements stay in place.
FolderAnswer g_systemAnswer, g_windowsAnswer, g_currentAnswer;
decltype(&GetSystemDirectoryA) g_systemDirectory;
decltype(&GetWindowsDirectoryA) g_windowsDirectory;
decltype(&GetCurrentDirectoryA) g_currentDirectory;

// As the system answers: the length without the NUL when the text fits,
// else the size the text needs.
DWORD Answer(const FolderAnswer& answer, LPSTR buffer, DWORD size) {
  // A failed query gives 0 and sets the last error, and the buffer keeps its old content, so a
  // caller that ignores the result would go on with whatever was there.
  if (answer.kind == FolderAnswer::kNone) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // With a size of 260, a text of 259 characters fits with its NUL and gives 259. A text of 260
  // characters gives 261 and leaves the buffer untouched, so a result not below the size means
  // there is no path to read.
  if (answer.text.size() >= size) return static_cast<DWORD>(answer.text.size() + 1);
  // lstrcpynA counts the NUL within its size, and the check above has ruled out a cut.
  lstrcpynA(buffer, answer.text.c_str(), static_cast<int>(size));
  return static_cast<DWORD>(answer.text.size());
}
UINT WINAPI SteerSystemDirectory(LPSTR buffer, UINT size) {
  return g_systemAnswer.kind == FolderAnswer::kReal ? g_systemDirectory(buffer, size)
                                                   : Answer(g_systemAnswer, buffer, size);
}
UINT WINAPI SteerWindowsDirectory(LPSTR buffer, UINT size) {
  return g_windowsAnswer.kind == FolderAnswer::kReal ? g_windowsDirectory(buffer, size)
                                                    : Answer(g_windowsAnswer, buffer, size);
}
// GetCurrentDirectoryA takes the size first, unlike the two queries above, so the arguments change
// places on their way to Answer.
DWORD WINAPI SteerCurrentDirectory(DWORD size, LPSTR buffer) {
  return g_currentAnswer.kind == FolderAnswer::kReal ? g_currentDirectory(size, buffer)
                                                    : Answer(g_currentAnswer, buffer, size);
}

// Puts the three directory queries under a test's control. The destructor resets the answers, so a
// test that leaves early through a failed ASSERT hands no steered folder to the next one.
class FolderSteering {
 public:
  FolderSteering()
      : system_("KERNEL32.dll", "GetSystemDirectoryA", reinterpret_cast<void*>(&SteerSystemDirectory)),
        windows_("KERNEL32.dll", "GetWindowsDirectoryA", reinterpret_cast<void*>(&SteerWindowsDirectory)),
        current_("KERNEL32.dll", "GetCurrentDirectoryA", reinterpret_cast<void*>(&SteerCurrentDirectory)) {
    g_systemDirectory = reinterpret_cast<decltype(g_systemDirectory)>(system_.original());
    g_windowsDirectory = reinterpret_cast<decltype(g_windowsDirectory)>(windows_.original());
    g_currentDirectory = reinterpret_cast<decltype(g_currentDirectory)>(current_.original());
    // All answers start as real ones, so creating the object alters nothing until a test assigns
    // an answer.
    Reset();
  }
  ~FolderSteering() { Reset(); }
  bool installed() const { return system_.installed() && windows_.installed() && current_.installed(); }
  // Static because the answers are globals. Tests call it right after the steered operation, so
  // that the checks that follow see the real folders.
  static void Reset() { g_systemAnswer = g_windowsAnswer = g_currentAnswer = FolderAnswer(); }

 private:
  iat::Replacement system_, windows_, current_;
};

// Each test works on names of its own in the shared suite folders and in a
// scratch current directory.
class SuiteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name goes into its file names, which keeps tests apart in the suite folders they
    // share.
    tag_ = std::string("lf_") + info->name();
    system_ = suite_test::SystemDir();
    suite_ = system_ + "\\Palvex";
    tember_ = suite_ + "\\Tember";
    library_ = tember_ + "\\Library";
    // Parents come first, since CreateDirectoryA makes one level only. The results are ignored
    // because the folders may be there already from another test.
    for (const std::string& folder : {suite_, tember_, library_}) CreateDirectoryA(folder.c_str(), nullptr);
    current_ = suite_test::ScratchFolder(tag_);
    // Has to be saved before the switch below, as TearDown returns to it.
    GetCurrentDirectoryA(MAX_PATH, savedCurrent_);
    ASSERT_TRUE(SetCurrentDirectoryA(current_.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryA(savedCurrent_);
    // Paths go in the order they were recorded, and RemoveDirectoryA takes only empty folders, so
    // a test must record a folder after the files inside it.
    for (const std::string& path : made_) {
      // DeleteFileA refuses a read-only file, so the attribute goes first. Each path is then tried
      // both as a file and as a folder, along with the two files a started marker leaves beside
      // itself; calls that don't apply fail and are ignored.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
      DeleteFileA((path + ".ran").c_str());
      DeleteFileA((path + ".show").c_str());
      RemoveDirectoryA(path.c_str());
    }
  }

  // A name of this test's own.
  std::string Name(const char* suffix) const { return tag_ + "_" + suffix; }

  // Writes a file (remembered for clean-up); read-only when asked.
  void Make(suite_test::Caller caller, const std::string& path, const std::string& content, bool readOnly = false) {
    const auto trace = caller.Trace();
    // Recorded before the write, so that a file left by a failure halfway is still cleaned up.
    made_.push_back(path);
    // A read-only file of this name, left by an earlier run, would refuse the write. The call
    // fails when there is no such file, which is why its result is ignored.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(suite_test::WriteWholeFile(path, content)) << path;
    if (readOnly) {
      ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
    }
  }
  // Copies the start marker program to path.
  void PlaceMarker(suite_test::Caller caller, const std::string& path) {
    const auto trace = caller.Trace();
    made_.push_back(path);
    ASSERT_TRUE(suite_test::CopyFileTo(suite_test::HelperProgram("start_marker.exe"), path)) << path;
  }
  // Deletes nothing at this point: it only adds the path to the clean-up list. It serves for
  // folders and for files that an operation under test creates, which Make never sees.
  void Forget(const std::string& path) { made_.push_back(path); }

  std::string tag_, system_, suite_, tember_, library_, current_;
  char savedCurrent_[MAX_PATH] = {};
  std::vector<std::string> made_;
};

// The started program writes its file in its own time, so this has to wait. It looks at the
// content rather than the existence, because the file can exist for a moment while still empty.
bool Ran(const std::string& program) {
  return suite_test::WaitUntil([&] { return !suite_test::ReadWholeFile(program + ".ran").empty(); }, 30000);
}

// The show state a started marker was given ("none" when none was).
std::string ShowState(const std::string& program) { return suite_test::ReadWholeFile(program + ".show"); }

// Proves the order by taking candidates away: with both copies present the current directory's is
// used, and only without it the update folder's. Starting, finding and deleting must agree on this
// order, or one call could find a file and another act on a different one.
TEST_F(SuiteFiles, CurrentDirectoryComesBeforeTheUpdateFolder) {
  // Start: programs of the same name in both places.
  const std::string program = Name("both.exe");
  PlaceMarker(SUITE_HERE, current_ + "\\" + program);
  PlaceMarker(SUITE_HERE, tember_ + "\\" + program);
  EXPECT_EQ(1, FindInCurrentOrTember(program.c_str()));
  // Start results follow WinExec's convention: above 31 means started, 31 or less is an error.
  EXPECT_GT(StartFromCurrentOrTember(program.c_str()), 31);
  EXPECT_TRUE(Ran(current_ + "\\" + program));
  // Gives a second program, if one was started by mistake, time to leave its mark. Without the
  // pause the missing file would say little.
  Sleep(300);
  EXPECT_FALSE(Exists(tember_ + "\\" + program + ".ran"));

  // Delete: files of the same name in both places (plain files, which no
  // running program holds open).
  const std::string name = Name("both.dat");
  Make(SUITE_HERE, current_ + "\\" + name, "current");
  Make(SUITE_HERE, tember_ + "\\" + name, "tember");
  // The delete must stop at the first path that exists, so one call removes one file.
  EXPECT_NE(0, DeleteFromCurrentOrTember(name.c_str()));
  EXPECT_FALSE(Exists(current_ + "\\" + name));
  EXPECT_TRUE(Exists(tember_ + "\\" + name));
  // Only the update-folder copy is left: it is found and deleted.
  EXPECT_EQ(1, FindInCurrentOrTember(name.c_str()));
  EXPECT_NE(0, DeleteFromCurrentOrTember(name.c_str()));
  EXPECT_FALSE(Exists(tember_ + "\\" + name));
  EXPECT_EQ(0, FindInCurrentOrTember(name.c_str()));

  // With the current-directory program gone, the update folder's starts.
  const std::string alone = Name("alone.exe");
  // This name exists in the update folder only; both.exe still has its copy in the current
  // directory and would be started from there.
  PlaceMarker(SUITE_HERE, tember_ + "\\" + alone);
  EXPECT_EQ(1, FindInCurrentOrTember(alone.c_str()));
  EXPECT_GT(StartFromCurrentOrTember(alone.c_str()), 31);
  EXPECT_TRUE(Ran(tember_ + "\\" + alone));
}

// DeleteFileA fails on a read-only file, so each operation has to clear the attribute before it
// deletes. The last two rows use the same function to reach both of the folders it looks in.
TEST_F(SuiteFiles, ReadOnlyFilesAreDeleted) {
  struct Row {
    std::string folder;
    int (*remove)(const char*);
    const char* call;
  };
  const Row rows[] = {
      {tember_, DeleteFromTember, "DeleteFromTember"},
      {library_, DeleteFromTemberLibrary, "DeleteFromTemberLibrary"},
      {current_, DeleteFromCurrentOrTember, "DeleteFromCurrentOrTember"},
      {tember_, DeleteFromCurrentOrTember, "DeleteFromCurrentOrTember"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const std::string name = Name(("ro" + std::to_string(i)).c_str());
    const std::string path = rows[i].folder + "\\" + name;
    SCOPED_TRACE(suite_test::RowTrace("call", rows[i].call, "path", path));
    // Each row has a name of its own, so in the last row the current directory holds no such file
    // and the delete must go on to the update folder.
    Make(SUITE_HERE, path, "data", true);
    EXPECT_NE(0, rows[i].remove(name.c_str()));
    EXPECT_FALSE(Exists(path));
  }
}

TEST_F(SuiteFiles, NamesFoundNowhereChangeNothing) {
  // A read-only file of the same name elsewhere keeps its attribute.
  const std::string name = Name("nowhere");
  Make(SUITE_HERE, suite_ + "\\" + name, "other", true);
  // Installed after Make, whose own SetFileAttributesA calls would otherwise count as changes.
  FileCallCounter counter;
  ASSERT_TRUE(counter.installed());
  EXPECT_EQ(0, DeleteFromCurrentOrTember(name.c_str()));
  EXPECT_EQ(0, DeleteFromTember(name.c_str()));
  EXPECT_EQ(0, DeleteFromTemberLibrary(name.c_str()));
  EXPECT_EQ(0, StartFromCurrentOrTember(name.c_str()));
  EXPECT_EQ(0, FindInCurrentOrTember(name.c_str()));
  EXPECT_EQ(0, FindInCurrentDir(name.c_str()));
  EXPECT_EQ(0, FindInTemberLibrary(name.c_str()));
  EXPECT_EQ(0, ExistsInFolder(current_.c_str(), name.c_str()));
  // Only changes are ruled out here, since a lookup may read attributes to learn that a name is
  // missing. This also covers the start, which must give 0 without trying to run anything.
  EXPECT_EQ(0, counter.changes());
  EXPECT_TRUE(IsReadOnly(suite_ + "\\" + name));
}

// CopyFileA refuses a read-only target, so the copies have to clear the attribute first. The three
// sources share one name but differ in content, so the text found in the target tells which folder
// the copy read from.
TEST_F(SuiteFiles, CopiesOverwriteReadOnlyTargets) {
  const std::string source = Name("src");
  const std::string target = Name("dst");
  Make(SUITE_HERE, current_ + "\\" + source, "from current");
  Make(SUITE_HERE, library_ + "\\" + source, "from library");
  Make(SUITE_HERE, tember_ + "\\" + source, "from tember");
  Make(SUITE_HERE, suite_ + "\\" + target, "old", true);

  EXPECT_NE(0, CopyCurrentToFolder(SuiteDir, source.c_str(), target.c_str()));
  EXPECT_EQ("from current", suite_test::ReadWholeFile(suite_ + "\\" + target));

  // Code 15 is a copy target: the update library folder.
  Make(SUITE_HERE, library_ + "\\" + target, "old", true);
  EXPECT_NE(0, CopyCurrentToFolder(TemberLibraryDir, source.c_str(), target.c_str()));
  EXPECT_EQ("from current", suite_test::ReadWholeFile(library_ + "\\" + target));
  const std::string target2 = Name("dst2");
  // The copy itself creates this file, so it has to be recorded by hand for the clean-up.
  Forget(library_ + "\\" + target2);
  EXPECT_NE(0, CopyLibraryToFolder(TemberLibraryDir, source.c_str(), target2.c_str()));
  EXPECT_EQ("from library", suite_test::ReadWholeFile(library_ + "\\" + target2));

  Make(SUITE_HERE, tember_ + "\\" + target, "old", true);
  EXPECT_NE(0, CopyLibraryToFolder(TemberDir, source.c_str(), target.c_str()));
  EXPECT_EQ("from library", suite_test::ReadWholeFile(tember_ + "\\" + target));
  Make(SUITE_HERE, tember_ + "\\" + target2, "old", true);
  EXPECT_NE(0, CopyWithinTember(source.c_str(), target2.c_str()));
  EXPECT_EQ("from tember", suite_test::ReadWholeFile(tember_ + "\\" + target2));

  // Code 10: the system directory itself.
  Forget(system_ + "\\" + target);
  EXPECT_NE(0, CopyCurrentToFolder(SystemDir, source.c_str(), target.c_str()));
  EXPECT_EQ("from current", suite_test::ReadWholeFile(system_ + "\\" + target));

  // A missing source fails and leaves the target as it was.
  EXPECT_EQ(0, CopyWithinTember(Name("absent").c_str(), target2.c_str()));
  EXPECT_EQ("from tember", suite_test::ReadWholeFile(tember_ + "\\" + target2));
}

// Codes 9 and 16 lie directly beside the range 10 to 15, while 0 and 255 lie far outside it. The
// sources exist in both source folders, so a result of 0 can come only from the code.
TEST_F(SuiteFiles, CodesOutsideTheirRangeTouchNothing) {
  const std::string name = Name("coded.exe");
  Make(SUITE_HERE, current_ + "\\" + name, "x");
  Make(SUITE_HERE, library_ + "\\" + name, "x");
  // The added x gives the marker a name apart from the plain file made above. It is a program that
  // would really run if the update library folder were accepted for a start.
  PlaceMarker(SUITE_HERE, library_ + "\\" + name + "x");
  FileCallCounter counter;
  ASSERT_TRUE(counter.installed());
  for (PathCode code : {PathCode(0), PathCode(9), PathCode(16), PathCode(255)}) {
    EXPECT_EQ(0, CopyCurrentToFolder(code, name.c_str(), name.c_str())) << int(code);
    EXPECT_EQ(0, CopyLibraryToFolder(code, name.c_str(), name.c_str())) << int(code);
    EXPECT_EQ(0, StartInFolder(code, name.c_str())) << int(code);
  }
  // The start accepts 10 to 14 only: the update library folder is refused.
  EXPECT_EQ(0, StartInFolder(TemberLibraryDir, (name + "x").c_str()));
  // Touches are checked, not just changes: a bad code must be refused before any path is even
  // looked at.
  EXPECT_EQ(0, counter.touches());
  // Time for a wrongly started marker to write its file before its absence is taken as proof.
  Sleep(500);
  EXPECT_FALSE(Exists(library_ + "\\" + name + "x.ran"));
}

TEST_F(SuiteFiles, StartsProgramsByTheirWholePath) {
  // Code 10 starts the program directly in the system directory.
  const std::string direct = Name("direct.exe");
  PlaceMarker(SUITE_HERE, system_ + "\\" + direct);
  EXPECT_GT(StartInFolder(SystemDir, direct.c_str()), 31);
  EXPECT_TRUE(Ran(system_ + "\\" + direct));
  // The quotes belong to the expected text: the whole path is passed as one quoted piece, so a
  // blank inside it can't end the program's name early.
  EXPECT_EQ("\"" + system_ + "\\" + direct + "\"", suite_test::ReadWholeFile(system_ + "\\" + direct + ".ran"));
  EXPECT_EQ("1", ShowState(system_ + "\\" + direct)) << "SW_SHOWNORMAL";

  // Folder names with blanks: a program planted at the first blank is never
  // started, the named one is.
  const std::string sub = Name("my prog");
  CreateDirectoryA((suite_ + "\\" + sub).c_str(), nullptr);
  // Without quotes, Windows would read a path ending in "my prog\run.exe" only up to the blank and
  // try "my.exe" first. This marker sits at exactly that place, so such a start would leave a
  // trace.
  const std::string planted = suite_ + "\\" + Name("my.exe");
  PlaceMarker(SUITE_HERE, planted);
  PlaceMarker(SUITE_HERE, suite_ + "\\" + sub + "\\run.exe");
  // Recorded after the run.exe inside it, because the clean-up can remove the folder only once it
  // is empty.
  Forget(suite_ + "\\" + sub);
  EXPECT_GT(StartInFolder(SuiteDir, (sub + "\\run.exe").c_str()), 31);
  EXPECT_TRUE(Ran(suite_ + "\\" + sub + "\\run.exe"));

  // The same trap for the current directory: "cur dir\run.exe" cut at the blank would name the
  // cur.exe placed beside the folder.
  const std::string blankCurrent = current_ + "\\cur dir";
  ASSERT_TRUE(CreateDirectoryA(blankCurrent.c_str(), nullptr));
  PlaceMarker(SUITE_HERE, current_ + "\\cur.exe");
  PlaceMarker(SUITE_HERE, blankCurrent + "\\run.exe");
  ASSERT_TRUE(SetCurrentDirectoryA(blankCurrent.c_str()));
  EXPECT_GT(StartFromCurrentOrTember("run.exe"), 31);
  EXPECT_TRUE(Ran(blankCurrent + "\\run.exe"));
  EXPECT_EQ("1", ShowState(blankCurrent + "\\run.exe")) << "SW_SHOWNORMAL";

  Sleep(500);
  EXPECT_FALSE(Exists(planted + ".ran"));
  EXPECT_FALSE(Exists(current_ + "\\cur.exe.ran"));

  // A program that is not there: the start request's own error value.
  const int missing = StartInFolder(SuiteDir, Name("absent.exe").c_str());
  // 0 to 31 is WinExec's error range. The test accepts any value in it, as callers need only the
  // limit at 31.
  EXPECT_GE(missing, 0);
  EXPECT_LE(missing, 31);
}

// The existence probes answer for files and folders alike, so a result of 1 doesn't promise a file
// that can be opened or deleted. The version probes ask for more: the file must also carry a
// version resource.
TEST_F(SuiteFiles, ProbesSeeFilesAndFolders) {
  const std::string folder = Name("folder");
  ASSERT_TRUE(CreateDirectoryA((current_ + "\\" + folder).c_str(), nullptr));
  EXPECT_EQ(1, FindInCurrentDir(folder.c_str()));
  EXPECT_EQ(1, ExistsInFolder(current_.c_str(), folder.c_str()));
  EXPECT_EQ(1, ExistsInFolder(system_.c_str(), "Palvex"));

  const std::string plain = Name("plain.dll");
  Make(SUITE_HERE, system_ + "\\" + plain, "no version resource");
  // The file does exist, as the ExistsInWindowsDir check below shows, so this 0 comes from the
  // missing version resource.
  EXPECT_EQ(0, HasVersionInfoInSystemDir(plain.c_str()));
  EXPECT_EQ(1, HasVersionInfoInSystemDir("kernel32.dll"));
  // The first argument is the piece between the Windows directory and the name, with a backslash
  // at each end. The checks rely on the system directory being system32 below the Windows
  // directory, as plain was written through system_.
  EXPECT_EQ(1, HasVersionInfoInWindowsDir("\\system32\\", "kernel32.dll"));
  EXPECT_EQ(0, HasVersionInfoInWindowsDir("\\system32\\", plain.c_str()));
  EXPECT_EQ(1, ExistsInWindowsDir("\\system32\\", plain.c_str()));
  // With "\\" the file is looked for directly in the Windows directory; folders below it are not
  // searched.
  EXPECT_EQ(0, ExistsInWindowsDir("\\", plain.c_str()));

  Make(SUITE_HERE, library_ + "\\" + plain, "x");
  EXPECT_EQ(1, FindInTemberLibrary(plain.c_str()));
}

// One operation on one name, and the length at which its path stops fitting.
struct TooLongCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table can't capture anything. That is why one
  // of them calls suite_test::SystemDir() instead of using the fixture's member.
  int (*operation)(const std::string& name);
  // Includes the backslash before the name. 0 marks the Windows directory, whose length the loop
  // fills in.
  size_t folderLength;  // characters before the name
  // Counts the NUL, so the longest name that fits has bufferSize - folderLength - 1 characters.
  size_t bufferSize;
};

// Tries two names per operation, one character apart: the shortest that doesn't fit and the
// longest that does. The first must give 0 without a file-system call, because a path cut to fit
// could name some other file. The second shows that the limit isn't set too low.
TEST_F(SuiteFiles, PathsThatWouldNotFitTouchNothing) {
  const size_t system = system_.size();
  const size_t current = current_.size() + 1;
  // The table takes the limit of the combined lookups from the current directory alone, which
  // holds only while that path is longer than the update folder's.
  ASSERT_GT(current, system + std::string("\\Palvex\\Tember\\").size());
  const size_t tember = system + std::string("\\Palvex\\Tember\\").size();
  const size_t library = system + std::string("\\Palvex\\Tember\\Library\\").size();
  const size_t suite = system + std::string("\\Palvex\\").size();
  const TooLongCase cases[] = {
      {"FindInCurrentDir", [](const std::string& n) { return FindInCurrentDir(n.c_str()); }, current, 1024},
      {"FindInTemberLibrary", [](const std::string& n) { return FindInTemberLibrary(n.c_str()); }, library, 1024},
      {"DeleteFromTember", [](const std::string& n) { return DeleteFromTember(n.c_str()); }, tember, 1024},
      {"DeleteFromTemberLibrary", [](const std::string& n) { return DeleteFromTemberLibrary(n.c_str()); }, library,
       1024},
      // The current-directory path (the longer one here) is composed first.
      {"StartFromCurrentOrTember", [](const std::string& n) { return StartFromCurrentOrTember(n.c_str()); },
       current, 1024},
      {"DeleteFromCurrentOrTember", [](const std::string& n) { return DeleteFromCurrentOrTember(n.c_str()); },
       current, 1024},
      {"FindInCurrentOrTember", [](const std::string& n) { return FindInCurrentOrTember(n.c_str()); }, current,
       1024},
      {"HasVersionInfoInSystemDir", [](const std::string& n) { return HasVersionInfoInSystemDir(n.c_str()); },
       system + 1, 260},
      {"ExistsInWindowsDir", [](const std::string& n) { return ExistsInWindowsDir("\\", n.c_str()); }, 0, 260},
      {"StartInFolder", [](const std::string& n) { return StartInFolder(SuiteDir, n.c_str()); }, suite, 260},
      {"CopyWithinTember", [](const std::string& n) { return CopyWithinTember("x", n.c_str()); }, tember, 260},
      {"CopyCurrentToFolder", [](const std::string& n) { return CopyCurrentToFolder(SuiteDir, "x", n.c_str()); },
       suite, 260},
      {"HasVersionInfoInWindowsDir",
       [](const std::string& n) { return HasVersionInfoInWindowsDir("\\", n.c_str()); }, 0, 260},
      {"ExistsInFolder",
       [](const std::string& n) { return ExistsInFolder(suite_test::SystemDir().c_str(), n.c_str()); }, system + 1,
       260},
      {"CopyLibraryToFolder", [](const std::string& n) { return CopyLibraryToFolder(SuiteDir, "x", n.c_str()); },
       suite, 260},
      // The copies' sources.
      {"CopyLibraryToFolder source",
       [](const std::string& n) { return CopyLibraryToFolder(SuiteDir, n.c_str(), "x"); }, library, 260},
      {"CopyWithinTember source", [](const std::string& n) { return CopyWithinTember(n.c_str(), "x"); }, tember,
       260},
      {"CopyCurrentToFolder source",
       [](const std::string& n) { return CopyCurrentToFolder(SuiteDir, n.c_str(), "x"); }, current, 260},
  };
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  FileCallCounter counter;
  ASSERT_TRUE(counter.installed());
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const TooLongCase& c = cases[i];
    const size_t folder = c.folderLength ? c.folderLength : std::string(windows).size() + 1;
    // folder + name + NUL is one character too many, then exactly enough.
    const std::string tooLong(c.bufferSize - folder, 'q');
    counter.clear();
    EXPECT_EQ(0, c.operation(tooLong)) << c.what;
    EXPECT_EQ(0, counter.touches()) << c.what;
    // With a buffer of 260 and a folder part of 30, the refused name has 230 characters, 261 with
    // folder and NUL. This one has 229 and fills the buffer exactly.
    const std::string fits(c.bufferSize - folder - 1, 'q');
    counter.clear();
    // The result is ignored: no file of this name was made, so only the count can show that the
    // path was used.
    c.operation(fits);
    EXPECT_GT(counter.touches(), 0) << c.what << ": the path that fits is used";
  }

  // The folder creation takes no name: a system directory (below the scratch
  // folder, where nothing can be made) too long by one character for the
  // update library folder's path, then one that fits.
  FolderSteering steering;
  ASSERT_TRUE(steering.installed());
  const size_t libraryText = std::string("\\Palvex\\Tember\\Library").size();
  // The longest of the three paths adds 22 characters. A system directory of 238 makes 260 plus
  // the NUL, one too many for 260; 237 makes 259 plus the NUL and fits.
  for (const size_t length : {260 - libraryText, 259 - libraryText}) {
    g_systemAnswer.kind = FolderAnswer::kGiven;
    // The filler makes the text exactly length characters, counting the backslash. This needs a
    // scratch path shorter than length - 1, since the subtraction is unsigned.
    g_systemAnswer.text = current_ + "\\" + std::string(length - current_.size() - 1, 's');
    counter.clear();
    const int created = CreateTemberFolders();
    FolderSteering::Reset();
    EXPECT_EQ(0, created) << length;
    // The two shorter paths would fit even with the longer directory, yet nothing may be touched:
    // all lengths are settled before the first folder is made, so no partial set is left. In the
    // fitting case three calls are counted although none of the folders can be created.
    EXPECT_EQ(length == 260 - libraryText ? 0 : 3, counter.touches()) << length;
  }
}

// Operations when the system does not give the folder they start from.
struct MissingFolderCase {
  // Points at one of the three global answers, so each row picks the query it disturbs while the
  // other two stay real.
  FolderAnswer* steered;
  FolderAnswer::Kind kind;  // kNone, or kGiven with a text too long for any buffer
  const char* what;
  // The combined lookups would find a file in the current directory and succeed without the system
  // directory, so their rows need the name that only the update folder has.
  bool temberOnly;  // the name is in the update folder only, else everywhere
  int (*operation)(const std::string& name);
  int touches;  // file-system calls it may still make
};

TEST_F(SuiteFiles, FoldersTheSystemDoesNotGiveTouchNothing) {
  // Files of the name everywhere an operation may look, so that only the
  // missing folder can make it give 0; another name in the update folder only.
  const std::string everywhere = Name("all.exe");
  const std::string temberOnly = Name("tember.exe");
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  for (const std::string& folder : {current_, system_, suite_, tember_, library_, std::string(windows)}) {
    Make(SUITE_HERE, folder + "\\" + everywhere, "x");
  }
  Make(SUITE_HERE, tember_ + "\\" + temberOnly, "x");
  // No copy should get this far; the targets are recorded in case one does.
  for (const std::string& folder : {suite_, tember_}) Forget(folder + "\\" + everywhere + ".copy");

  using Kind = FolderAnswer::Kind;
  auto copyCurrent = [](const std::string& n) { return CopyCurrentToFolder(SuiteDir, n.c_str(), (n + ".copy").c_str()); };
  auto findCurrent = [](const std::string& n) { return FindInCurrentDir(n.c_str()); };
  auto find = [](const std::string& n) { return FindInCurrentOrTember(n.c_str()); };
  auto remove = [](const std::string& n) { return DeleteFromCurrentOrTember(n.c_str()); };
  auto start = [](const std::string& n) { return StartFromCurrentOrTember(n.c_str()); };
  FolderAnswer* system = &g_systemAnswer;
  FolderAnswer* current = &g_currentAnswer;
  const MissingFolderCase cases[] = {
      {system, Kind::kNone, "HasVersionInfoInSystemDir", false,
       [](const std::string& n) { return HasVersionInfoInSystemDir(n.c_str()); }, 0},
      {system, Kind::kNone, "FindInTemberLibrary", false,
       [](const std::string& n) { return FindInTemberLibrary(n.c_str()); }, 0},
      {system, Kind::kNone, "DeleteFromTember", false, [](const std::string& n) { return DeleteFromTember(n.c_str()); },
       0},
      {system, Kind::kNone, "DeleteFromTemberLibrary", false,
       [](const std::string& n) { return DeleteFromTemberLibrary(n.c_str()); }, 0},
      {system, Kind::kNone, "CopyCurrentToFolder", false, copyCurrent, 0},
      {system, Kind::kNone, "CopyLibraryToFolder", false,
       [](const std::string& n) { return CopyLibraryToFolder(SuiteDir, n.c_str(), (n + ".copy").c_str()); }, 0},
      {system, Kind::kNone, "CopyWithinTember", false,
       [](const std::string& n) { return CopyWithinTember(n.c_str(), (n + ".copy").c_str()); }, 0},
      {system, Kind::kNone, "StartInFolder", false,
       [](const std::string& n) { return StartInFolder(SuiteDir, n.c_str()); }, 0},
      {system, Kind::kNone, "CreateTemberFolders", false, [](const std::string&) { return CreateTemberFolders(); }, 0},
      // The lookups look in the current directory only.
      {system, Kind::kNone, "FindInCurrentOrTember", true, find, 1},
      {system, Kind::kNone, "DeleteFromCurrentOrTember", true, remove, 1},
      {system, Kind::kNone, "StartFromCurrentOrTember", true, start, 1},
      {&g_windowsAnswer, Kind::kNone, "HasVersionInfoInWindowsDir", false,
       [](const std::string& n) { return HasVersionInfoInWindowsDir("\\", n.c_str()); }, 0},
      {&g_windowsAnswer, Kind::kNone, "ExistsInWindowsDir", false,
       [](const std::string& n) { return ExistsInWindowsDir("\\", n.c_str()); }, 0},
      {current, Kind::kNone, "FindInCurrentDir", false, findCurrent, 0},
      {current, Kind::kNone, "CopyCurrentToFolder", false, copyCurrent, 0},
      // A current directory too long for the path ends the lookups as well:
      // the update folder's file must not stand in for one that could not be
      // looked at.
      {current, Kind::kGiven, "FindInCurrentDir", false, findCurrent, 0},
      {current, Kind::kGiven, "CopyCurrentToFolder", false, copyCurrent, 0},
      {current, Kind::kGiven, "FindInCurrentOrTember", true, find, 0},
      {current, Kind::kGiven, "DeleteFromCurrentOrTember", true, remove, 0},
      {current, Kind::kGiven, "StartFromCurrentOrTember", true, start, 0},
  };
  FolderSteering steering;
  FileCallCounter counter;
  ASSERT_TRUE(steering.installed() && counter.installed());
  for (const MissingFolderCase& c : cases) {
    const char* folder = c.steered == system ? "system" : c.steered == current ? "current" : "windows";
    SCOPED_TRACE(suite_test::RowTrace("folder", folder, "given", c.kind == Kind::kGiven, "call", c.what));
    c.steered->kind = c.kind;
    // 1100 characters exceed both buffer sizes used by the operations, 260 and 1024, so a kGiven
    // query answers 1101 and writes nothing.
    c.steered->text = std::string(1100, 'c');
    counter.clear();
    const int result = c.operation(c.temberOnly ? temberOnly : everywhere);
    // Result and count are taken before the reset and the checks, so that nothing else can add to
    // the count.
    const int touches = counter.touches();
    FolderSteering::Reset();
    EXPECT_EQ(0, result);
    EXPECT_EQ(c.touches, touches);
    // No row may change a file, which also keeps the files in place for the rows after it.
    EXPECT_EQ(0, counter.changes());
  }

  // A current directory that cannot be obtained counts as missing: the
  // lookups go on to the update folder.
  g_currentAnswer.kind = Kind::kNone;
  EXPECT_EQ(1, FindInCurrentOrTember(temberOnly.c_str()));
  // This name is also in the current directory, but with that directory unknown its copy must stay
  // and the update folder's goes.
  EXPECT_NE(0, DeleteFromCurrentOrTember(everywhere.c_str()));
  FolderSteering::Reset();
  EXPECT_TRUE(Exists(current_ + "\\" + everywhere));
  EXPECT_FALSE(Exists(tember_ + "\\" + everywhere));
}

// A delete that meets a folder must give 0 and leave it standing, since DeleteFileA removes files
// only.
TEST_F(SuiteFiles, AFolderOfTheNameIsNotDeleted) {
  struct Row {
    std::string folder;
    int (*remove)(const char*);
    const char* call;
  };
  const Row rows[] = {
      {tember_, DeleteFromTember, "DeleteFromTember"},
      {library_, DeleteFromTemberLibrary, "DeleteFromTemberLibrary"},
      // The folder is the first path that exists: the update folder's file
      // of the same name is not looked at.
      {current_, DeleteFromCurrentOrTember, "DeleteFromCurrentOrTember"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const std::string name = Name(("dir" + std::to_string(i)).c_str());
    const std::string path = rows[i].folder + "\\" + name;
    SCOPED_TRACE(suite_test::RowTrace("call", rows[i].call, "path", path));
    Forget(path);
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    // Puts a deletable file second in the search order. If the delete went on after failing on the
    // folder, this file would be lost.
    if (rows[i].folder == current_) Make(SUITE_HERE, tember_ + "\\" + name, "tember");
    EXPECT_EQ(0, rows[i].remove(name.c_str()));
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A vanished folder gives INVALID_FILE_ATTRIBUTES, which has the directory bit set too, so
    // that value must be ruled out first.
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    if (rows[i].folder == current_) {
      EXPECT_EQ("tember", suite_test::ReadWholeFile(tember_ + "\\" + name));
    }
  }
}

}  // namespace
