// The update information files on real ini files in the prefix's suite
// folders, with installed files whose versions come from real version
// resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "caller.h"
#include "iat_hook.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/module.h"
#include "suitelib/update_info.h"
#include "suitelib/update_info_rules.h"
#include "update_fields.h"

namespace {

using suite_test::SystemDir;
using suite_test::Exists;

// All the numbers are present and none is 255, so a record loaded from text that begins with this
// counts as valid. Tests that need an invalid record leave the numbers out or set one to 255.
const char kHeader[] =
    "[Palvex]\r\n"
    "TimeYear=2003\r\nTimeMon=5\r\nTimeDay=13\r\nTimeHour=14\r\nTimeMin=30\r\nTimeSec=59\r\n"
    "VersionMax=5\r\nVersionMin=13\r\nFileName=PalvexSetup.exe\r\nVersion=5.13.01.2003-1.00\r\n";

std::string Key(const std::string& stem, int index) { return stem + std::to_string(index); }

// The path code is passed as text so that a test can write numbers wider than 8 bits, such as
// "511". An empty argument still writes its key, with an empty value, which is not the same as
// leaving the key out.
std::string Entry(int index, const std::string& name, const std::string& version, const std::string& path) {
  return Key("UpDateFileName", index) + "=" + name + "\r\n" + Key("UpDateFileVers", index) + "=" + version +
         "\r\n" + Key("UpDateFilePath", index) + "=" + path + "\r\n";
}

class UpdateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleInstance = GetModuleHandleA(nullptr);
    suite_ = SystemDir() + "\\Palvex";
    tember_ = suite_ + "\\Tember";
    library_ = tember_ + "\\Library";
    CreateDirectoryA(suite_.c_str(), nullptr);
    CreateDirectoryA(tember_.c_str(), nullptr);
    CreateDirectoryA(library_.c_str(), nullptr);
    installed_ = suite_ + "\\ZKinfo.ini";
    temberList_ = tember_ + "\\ZKupinfo.txt";
    current_ = suite_test::ScratchFolder("update_current");
    currentList_ = current_ + "\\ZKupinfo.txt";
    GetCurrentDirectoryA(sizeof savedCurrent_, savedCurrent_);
    ASSERT_TRUE(SetCurrentDirectoryA(current_.c_str()));
    RemoveFiles();
    // Sentinels: whatever a loader must not touch keeps these bytes.
    std::memset(&record_, 0xbd, sizeof record_);
  }
  void TearDown() override {
    SetCurrentDirectoryA(savedCurrent_);
    RemoveFiles();
    std::memset(&PendingUpdates, 0, sizeof PendingUpdates);
  }
  void RemoveFiles() {
    suite_test::FlushProfileCache();
    for (const std::string& path : {installed_, temberList_, currentList_, suite_ + "\\tool.exe",
                                    SystemDir() + "\\zkupd_sys.dll", library_ + "\\lib.dll"}) {
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
  }
  void Write(suite_test::Caller caller, const std::string& path, const std::string& content) {
    const auto trace = caller.Trace();
    suite_test::FlushProfileCache();
    ASSERT_TRUE(suite_test::WriteWholeFile(path, content)) << path;
  }
  void PlaceInstalledFiles(suite_test::Caller caller) {
    const auto trace = caller.Trace();
    ASSERT_TRUE(suite_test::CopyFileTo(suite_test::BuiltFile(SUITE_UPDATE_FIXTURE_TOOL), suite_ + "\\tool.exe"));
    ASSERT_TRUE(
        suite_test::CopyFileTo(suite_test::BuiltFile(SUITE_UPDATE_FIXTURE_SYSTEM), SystemDir() + "\\zkupd_sys.dll"));
    ASSERT_TRUE(suite_test::CopyFileTo(suite_test::BuiltFile(SUITE_UPDATE_FIXTURE_TOOL), library_ + "\\lib.dll"));
  }
  std::string Read(const std::string& path, const std::string& key) {
    char value[256];
    GetPrivateProfileStringA("Palvex", key.c_str(), "(missing)", value, sizeof value, path.c_str());
    return value;
  }
  bool SentinelEntry(int index) {
    UpdateFileEntry sentinel;
    std::memset(&sentinel, 0xbd, sizeof sentinel);
    return suite_test::UpdateEntryDifference(sentinel, record_.files[index]).empty();
  }
  static bool NulPadded(const char (&field)[UPDATE_TEXT_SIZE]) {
    for (size_t i = std::strlen(field); i < UPDATE_TEXT_SIZE; ++i) {
      if (field[i] != 0) return false;
    }
    return true;
  }

  std::string suite_, tember_, library_, installed_, temberList_, current_, currentList_;
  char savedCurrent_[MAX_PATH];
  UpdateInfo record_;
};

// With no file, a missing number reads as 255 and a missing text as "PalvexII.exe", even for the
// version. The entries' versions are empty instead, because this loader takes them from the
// installed files and not from the ini text.
TEST_F(UpdateFiles, MissingInstalledInfoReadsAsDefaults) {
  EXPECT_EQ(0, LoadInstalledInfo(&record_));
  EXPECT_EQ(0, record_.valid);
  EXPECT_EQ(255, record_.timeYear);
  EXPECT_EQ(255, record_.versionMin);
  EXPECT_STREQ("PalvexII.exe", record_.fileName);
  EXPECT_STREQ("PalvexII.exe", record_.version);
  for (int i = 0; i < UPDATE_INSTALLED_ENTRIES; ++i) {
    const UpdateFileEntry& entry = record_.files[i];
    // A missing path code reads as 255, and that code marks an entry as not in use.
    EXPECT_EQ(0, entry.inUse) << "entry " << i;
    EXPECT_EQ(255, entry.pathCode) << "entry " << i;
    EXPECT_STREQ("PalvexII.exe", entry.name) << "entry " << i;
    EXPECT_STREQ("", entry.version) << "entry " << i;
    EXPECT_TRUE(NulPadded(entry.name) && NulPadded(entry.version)) << "entry " << i;
    // The loaders leave needsUpdate alone, so it still holds the marker bytes.
    EXPECT_EQ(static_cast<std::int32_t>(0xbdbdbdbd), entry.needsUpdate) << "entry " << i;
  }
  for (int i = UPDATE_INSTALLED_ENTRIES; i < UPDATE_FILE_CAPACITY; ++i) EXPECT_TRUE(SentinelEntry(i)) << "entry " << i;
  EXPECT_FALSE(Exists(installed_)) << "reading creates no file";
}

TEST_F(UpdateFiles, UpdateListComesFromTheCurrentDirectoryFirst) {
  Write(SUITE_HERE, currentList_, "[Palvex]\r\nFileName=current.exe\r\n");
  Write(SUITE_HERE, temberList_, "[Palvex]\r\nFileName=tember.exe\r\n");
  EXPECT_EQ(0, LoadUpdateList(&record_));  // the numbers are missing: not valid
  EXPECT_STREQ("current.exe", record_.fileName);

  suite_test::FlushProfileCache();
  ASSERT_TRUE(DeleteFileA(currentList_.c_str()));
  LoadUpdateList(&record_);
  EXPECT_STREQ("tember.exe", record_.fileName);

  suite_test::FlushProfileCache();
  ASSERT_TRUE(DeleteFileA(temberList_.c_str()));
  UpdateInfo before;
  std::memcpy(&before, &record_, sizeof before);
  record_.valid = 1;
  before.valid = 1;
  EXPECT_EQ(0, LoadUpdateList(&record_));
  EXPECT_EQ("", suite_test::UpdateInfoDifference(before, record_)) << "no update list: record untouched, valid too";
}

// What the current directory query answers the library: nothing (the query
// fails) when empty, else this text, or the size it needs when it does not
// fit the caller's buffer, as the system answers.
std::string g_currentAnswer;
DWORD WINAPI SteerCurrentDirectory(DWORD size, LPSTR buffer) {
  if (g_currentAnswer.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // The stored length has no NUL, hence >= here and + 1 in the answer. With a buffer of 1024, a
  // text of 1023 characters is copied and returns 1023, while one of 1024 returns 1025 and leaves
  // the buffer as it was.
  if (g_currentAnswer.size() >= size) return static_cast<DWORD>(g_currentAnswer.size() + 1);
  lstrcpynA(buffer, g_currentAnswer.c_str(), static_cast<int>(size));
  return static_cast<DWORD>(g_currentAnswer.size());
}

TEST_F(UpdateFiles, UpdateListWhereTheCurrentDirectoryCannotBeUsed) {
  // The real current directory does hold a list, so "current.exe" in the record would mean that
  // the lookup had gone past the replaced query.
  Write(SUITE_HERE, currentList_, "[Palvex]\r\nFileName=current.exe\r\n");
  Write(SUITE_HERE, temberList_, "[Palvex]\r\nFileName=tember.exe\r\n");
  iat::Replacement current("KERNEL32.dll", "GetCurrentDirectoryA", reinterpret_cast<void*>(&SteerCurrentDirectory));
  ASSERT_TRUE(current.installed());

  // None at all: it counts as missing, and the update folder's list is read.
  g_currentAnswer.clear();
  LoadUpdateList(&record_);
  EXPECT_STREQ("tember.exe", record_.fileName);

  // One too long for the path (1024 characters with the NUL), alone or with
  // "\ZKupinfo.txt": the lookup ends there, as a path that would not fit
  // does everywhere; the update folder's list does not stand in for it.
  for (const size_t length : {size_t(1100), size_t(1024 - 13)}) {
    SCOPED_TRACE(suite_test::RowTrace("current directory length", length));
    // "C:\" is three of the characters, so the text is exactly length long. With 1011, the 13 of
    // "\ZKupinfo.txt" make 1024, which leaves no room for the NUL; 1100 is too long by itself.
    g_currentAnswer = "C:\\" + std::string(length - 3, 'c');
    std::memset(&record_, 0xbd, sizeof record_);
    UpdateInfo before;
    std::memcpy(&before, &record_, sizeof before);
    EXPECT_EQ(0, LoadUpdateList(&record_));
    EXPECT_EQ("", suite_test::UpdateInfoDifference(before, record_)) << "record untouched";
    // The copy uses the same lookup: it gives up as well, although the update folder has a list it
    // could take.
    EXPECT_EQ(0, EnsureInstalledInfo());
    EXPECT_FALSE(Exists(installed_));
  }
  // One character shorter, the path fits: the current directory (which has
  // no list) is looked at, then the update folder.
  g_currentAnswer = "C:\\" + std::string(1024 - 14 - 3, 'c');
  // The answer is now 1010 characters, 1023 with the file name and 1024 with the NUL.
  LoadUpdateList(&record_);
  EXPECT_STREQ("tember.exe", record_.fileName);
  g_currentAnswer.clear();
}

TEST_F(UpdateFiles, UpdateListEntriesPathCodesAndTexts) {
  const std::string longName(40, 'N');
  Write(SUITE_HERE, temberList_,
        std::string(kHeader) +
            Entry(0, "tool.exe", "5.13.01.2003-1.00", "511") +  // low 8 bits 255
            Entry(1, "zkupd_sys.dll", "5.20.02.2004-2.00", "266") +  // low 8 bits 10
            Entry(2, longName, "5.13.01.2003-1.00-and-a-long-tail", "11") +
            "UpDateFileName3=onlyname.exe\r\nUpDateFilePath3=14\r\n" +
            Entry(97, "last.exe", "1.00.00.0000-0.00", "13") +
            Entry(98, "e98.exe", "1.00.00.0000-0.00", "11") + Entry(99, "e99.exe", "1.00.00.0000-0.00", "11"));
  // Entry 0 has code 255 and the record is valid all the same: validity depends on the header's
  // numbers, not on the entries.
  EXPECT_EQ(1, LoadUpdateList(&record_));
  EXPECT_EQ(1, record_.valid);
  EXPECT_EQ(2003, record_.timeYear);
  EXPECT_EQ(59, record_.timeSec);
  EXPECT_EQ(13, record_.versionMin);
  EXPECT_STREQ("PalvexSetup.exe", record_.fileName);
  EXPECT_STREQ("5.13.01.2003-1.00", record_.version);

  // Entry 2's version is cut after 29 characters, the 17 of "5.13.01.2003-1.00" and 12 of the
  // tail, which leaves one for the NUL. Entry 4 has no keys at all and shows the defaults, here
  // for the version too.
  const struct {
    int index, inUse;
    unsigned code;
    const char* name;
    const char* version;
  } rows[] = {
      {0, 0, 255, "tool.exe", "5.13.01.2003-1.00"},
      {1, 1, 10, "zkupd_sys.dll", "5.20.02.2004-2.00"},
      {2, 1, 11, "NNNNNNNNNNNNNNNNNNNNNNNNNNNNN", "5.13.01.2003-1.00-and-a-long-"},  // cut to 29
      {3, 1, 14, "onlyname.exe", "PalvexII.exe"},  // a missing version reads as the default
      {4, 0, 255, "PalvexII.exe", "PalvexII.exe"},
      {97, 1, 13, "last.exe", "1.00.00.0000-0.00"},
  };
  for (size_t r = 0; r < sizeof rows / sizeof rows[0]; ++r) {
    SCOPED_TRACE(suite_test::RowTrace("entry", rows[r].index));
    const UpdateFileEntry& entry = record_.files[rows[r].index];
    EXPECT_EQ(rows[r].inUse, entry.inUse);
    EXPECT_EQ(rows[r].code, entry.pathCode);
    EXPECT_STREQ(rows[r].name, entry.name);
    EXPECT_STREQ(rows[r].version, entry.version);
    EXPECT_TRUE(NulPadded(entry.name) && NulPadded(entry.version));
    EXPECT_EQ(static_cast<std::int32_t>(0xbdbdbdbd), entry.needsUpdate);
  }
  // Entries 98 and 99 are in the file with usable codes, so only the loader's range keeps them out
  // of the record.
  for (int i = UPDATE_LIST_ENTRIES; i < UPDATE_FILE_CAPACITY; ++i) {
    EXPECT_TRUE(SentinelEntry(i)) << "entries 98 and up are not read: " << i;
  }
}

TEST_F(UpdateFiles, InstalledVersionsComeFromTheFilesAndAreWrittenBack) {
  PlaceInstalledFiles(SUITE_HERE);
  // The version texts in the file are all wrong on purpose: a right one afterwards can only have
  // come from the installed file, and a stale one shows that its key was not written.
  Write(SUITE_HERE, installed_,
        std::string(kHeader) +
            Entry(0, "tool.exe", "0.00.00.0000-0.00", "11") +
            Entry(1, "zkupd_sys.dll", "0.00.00.0000-0.00", "266") +
            Entry(2, "lib.dll", "stale-15", "15") +      // code 15 is refused
            Entry(3, "missing.exe", "stale-missing", "11") +
            Entry(4, "unused.exe", "stale-unused", "255") +
            Entry(99, "tool.exe", "0.99", "11") +       // read by this loader only
            Entry(100, "tool.exe", "stale-100", "11"));
  EXPECT_EQ(1, LoadInstalledInfo(&record_));

  // Entries 2 and 3 stay in use without a version: the record gets an empty text, not the stale
  // one, and the key in the file is left alone. lib.dll is in place, so entry 2 fails because of
  // its code and not for want of a file.
  const struct {
    int index, inUse;
    const char* version;       // in the record
    const char* versionKey;    // in the file afterwards
  } rows[] = {
      {0, 1, "5.13.01.2003-1.00", "5.13.01.2003-1.00"},
      {1, 1, "5.20.02.2004-2.00", "5.20.02.2004-2.00"},
      {2, 1, "", "stale-15"},
      {3, 1, "", "stale-missing"},
      {4, 0, "", "stale-unused"},
      {99, 1, "5.13.01.2003-1.00", "5.13.01.2003-1.00"},
  };
  for (size_t r = 0; r < sizeof rows / sizeof rows[0]; ++r) {
    SCOPED_TRACE(suite_test::RowTrace("entry", rows[r].index));
    const UpdateFileEntry& entry = record_.files[rows[r].index];
    EXPECT_EQ(rows[r].inUse, entry.inUse);
    EXPECT_STREQ(rows[r].version, entry.version);
    EXPECT_EQ(rows[r].versionKey, Read(installed_, Key("UpDateFileVers", rows[r].index)));
  }
  EXPECT_EQ(15u, record_.files[2].pathCode);
  EXPECT_EQ(10u, record_.files[1].pathCode);
  // tool.exe exists and code 11 is usable, so the stale text shows that entry 100 is outside the
  // loader's range.
  EXPECT_EQ("stale-100", Read(installed_, "UpDateFileVers100"));
  for (int i = UPDATE_INSTALLED_ENTRIES; i < UPDATE_FILE_CAPACITY; ++i) EXPECT_TRUE(SentinelEntry(i)) << "entry " << i;
}

TEST_F(UpdateFiles, SaveWritesTheRecordAndLeavesUnusedEntriesKeys) {
  // Keys that the save must leave alone: those of an entry not in use, those of one beyond the
  // range, and one that is no part of the record.
  Write(SUITE_HERE, installed_,
        "[Palvex]\r\n" + Entry(5, "keep5.exe", "5.55", "11") + Entry(98, "keep98.exe", "9.8", "11") +
            "Other=kept\r\n");
  std::memset(&record_, 0, sizeof record_);
  record_.timeYear = 2004;
  record_.timeMon = 12;
  record_.timeDay = 31;
  record_.timeHour = 0;
  // A negative number must be written with its sign and read back the same.
  record_.timeMin = -3;
  record_.timeSec = 7;
  record_.versionMax = 6;
  record_.versionMin = 1;
  StoreUpdateText(record_.fileName, "PalvexSetup.exe");
  StoreUpdateText(record_.version, "6.01.00.2004-1.00");
  const struct {
    int index;
    const char* name;
    const char* version;
    PathCode code;
  } used[] = {{0, "tool.exe", "5.13.01.2003-1.00", 11}, {1, "zk.sys", "5.20.02.2004-2.00", 12},
              {97, "last.exe", "1.00", 255}};  // in use with code 255: written as it is
  for (const auto& u : used) {
    record_.files[u.index].inUse = 1;
    record_.files[u.index].pathCode = u.code;
    StoreUpdateText(record_.files[u.index].name, u.name);
    StoreUpdateText(record_.files[u.index].version, u.version);
  }
  // Entry 5 is not in use (its own texts are not written); entry 98 is
  // beyond the saved range.
  StoreUpdateText(record_.files[5].name, "other5.exe");
  // Marked in use, so that only its index can keep it from being saved.
  record_.files[98].inUse = 1;
  StoreUpdateText(record_.files[98].name, "other98.exe");
  // The save works the flag out again from the numbers; starting from the opposite value makes
  // that visible, here and in the second save below.
  record_.valid = 0;

  EXPECT_EQ(1, SaveInstalledInfo(&record_));
  EXPECT_EQ(1, record_.valid);
  EXPECT_EQ("2004", Read(installed_, "TimeYear"));
  EXPECT_EQ("0", Read(installed_, "TimeHour"));
  EXPECT_EQ("-3", Read(installed_, "TimeMin"));
  EXPECT_EQ("PalvexSetup.exe", Read(installed_, "FileName"));
  EXPECT_EQ("6.01.00.2004-1.00", Read(installed_, "Version"));
  for (const auto& u : used) {
    EXPECT_EQ(u.name, Read(installed_, Key("UpDateFileName", u.index))) << u.index;
    EXPECT_EQ(u.version, Read(installed_, Key("UpDateFileVers", u.index))) << u.index;
    EXPECT_EQ(std::to_string(u.code), Read(installed_, Key("UpDateFilePath", u.index))) << u.index;
  }
  EXPECT_EQ("keep5.exe", Read(installed_, "UpDateFileName5"));
  EXPECT_EQ("5.55", Read(installed_, "UpDateFileVers5"));
  EXPECT_EQ("11", Read(installed_, "UpDateFilePath5"));
  EXPECT_EQ("keep98.exe", Read(installed_, "UpDateFileName98"));
  // An entry not in use gets no keys either if it had none before.
  EXPECT_EQ("(missing)", Read(installed_, "UpDateFileName2"));
  EXPECT_EQ("kept", Read(installed_, "Other"));

  // A 255 among the numbers: saved whole, and the record is not valid.
  record_.versionMin = 255;
  record_.valid = 1;
  EXPECT_EQ(0, SaveInstalledInfo(&record_));
  EXPECT_EQ(0, record_.valid);
  EXPECT_EQ("255", Read(installed_, "VersionMin"));
  EXPECT_EQ("tool.exe", Read(installed_, "UpDateFileName0"));

  // What was saved loads back (the missing installed files give no version).
  UpdateInfo loaded{};
  // The result is 0 because the saved 255 reads back like a missing number.
  EXPECT_EQ(0, LoadInstalledInfo(&loaded));
  EXPECT_EQ(-3, loaded.timeMin);
  EXPECT_EQ(255, loaded.versionMin);
  EXPECT_STREQ("zk.sys", loaded.files[1].name);
  EXPECT_EQ(12u, loaded.files[1].pathCode);
}

TEST_F(UpdateFiles, SaveCreatesNoFolder) {
  // A suite folder that does not exist is not made: nothing is written.
  std::memset(&record_, 0, sizeof record_);
  const std::string suiteFolder = suite_;
  // RemoveDirectoryA takes only empty folders, so the innermost goes first.
  RemoveDirectoryA(library_.c_str());
  RemoveDirectoryA(tember_.c_str());
  if (!RemoveDirectoryA(suiteFolder.c_str())) GTEST_SKIP() << "the suite folder holds other files";
  // The result tells whether the numbers are valid, not whether anything reached the disk: all are
  // 0, none is 255, so it is 1 even with no folder to write to.
  EXPECT_EQ(1, SaveInstalledInfo(&record_));
  EXPECT_FALSE(Exists(suiteFolder));
  EXPECT_FALSE(Exists(installed_));
}

TEST_F(UpdateFiles, NoRecordGivesZeroAndTouchesNoFile) {
  // Each call would read or rewrite one of these files if it had a record:
  // the load rewrites the installed file's version key.
  const std::string installed = std::string(kHeader) + Entry(0, "tool.exe", "old", "11");
  const std::string list = std::string(kHeader) + Entry(0, "tool.exe", "5.13.01.2003-1.00", "11");
  // With tool.exe in place, a load that went ahead would find its version and replace "old" in the
  // installed file.
  PlaceInstalledFiles(SUITE_HERE);
  Write(SUITE_HERE, installed_, installed);
  Write(SUITE_HERE, currentList_, list);
  EXPECT_EQ(0, LoadInstalledInfo(nullptr));
  EXPECT_EQ(0, LoadUpdateList(nullptr));
  EXPECT_EQ(0, SaveInstalledInfo(nullptr));
  EXPECT_EQ(installed, suite_test::ReadWholeFile(installed_));
  EXPECT_EQ(list, suite_test::ReadWholeFile(currentList_));
}

TEST_F(UpdateFiles, EnsureInstalledInfoCopiesButNeverOverwrites) {
  const std::string list = std::string(kHeader) + Entry(0, "tool.exe", "5.13.01.2003-1.00", "11");
  // Neither file: nothing to copy.
  EXPECT_EQ(0, EnsureInstalledInfo());
  EXPECT_FALSE(Exists(installed_));

  // The update folder's list is copied.
  Write(SUITE_HERE, temberList_, list);
  EXPECT_EQ(1, EnsureInstalledInfo());
  EXPECT_EQ(list, suite_test::ReadWholeFile(installed_));

  // An existing installed information stays as it is.
  Write(SUITE_HERE, installed_, "[Palvex]\r\nFileName=mine.exe\r\n");
  // Gives the call something it could copy; without a list, an unchanged file would prove nothing.
  Write(SUITE_HERE, currentList_, list);
  // The result is 1 although nothing was copied: it says that the installed information is there.
  EXPECT_EQ(1, EnsureInstalledInfo());
  EXPECT_EQ("[Palvex]\r\nFileName=mine.exe\r\n", suite_test::ReadWholeFile(installed_));

  // The current directory's list comes first.
  ASSERT_TRUE(DeleteFileA(installed_.c_str()));
  // The update folder still has its list from above, so both places offer one.
  Write(SUITE_HERE, currentList_, "[Palvex]\r\nFileName=current.exe\r\n");
  EXPECT_EQ(1, EnsureInstalledInfo());
  EXPECT_EQ("[Palvex]\r\nFileName=current.exe\r\n", suite_test::ReadWholeFile(installed_));
}

TEST_F(UpdateFiles, EnsureInstalledInfoDoesNotMakeTheSuiteFolder) {
  // A list to copy is there, so the 0 below comes from the missing suite folder.
  Write(SUITE_HERE, currentList_, std::string(kHeader));
  RemoveDirectoryA(library_.c_str());
  RemoveDirectoryA(tember_.c_str());
  if (!RemoveDirectoryA(suite_.c_str())) GTEST_SKIP() << "the suite folder holds other files";
  EXPECT_EQ(0, EnsureInstalledInfo());
  EXPECT_FALSE(Exists(suite_));
}

TEST_F(UpdateFiles, CheckAgainstRealFiles) {
  PlaceInstalledFiles(SUITE_HERE);
  // The empty versions are filled from the real files by the load: 5.13.01.2003-1.00 for tool.exe
  // and 5.20.02.2004-2.00 for zkupd_sys.dll. Entry 2 is in use with an empty name, which as plain
  // text is contained in any listed name; fresh.ocx must remain to be installed all the same.
  Write(SUITE_HERE, installed_,
        std::string(kHeader) + Entry(0, "tool.exe", "", "11") + Entry(1, "zkupd_sys.dll", "", "10") +
            Entry(2, "", "", "11"));
  Write(SUITE_HERE, currentList_,
        std::string(kHeader) +
            Entry(0, "NEWTOOL.EXE", "5.13.01.2003-1.01", "11") +   // contains tool.exe; newer
            Entry(1, "zkupd_sys.dll", "5.20.02.2004-2.00", "10") +  // same version
            Entry(2, "fresh.ocx", "1.00.00.0000-0.00", "11"));      // not installed
  UpdateInfo installed{};
  ASSERT_EQ(1, LoadInstalledInfo(&installed));
  // The check takes the list from this global, not as an argument, so it must be loaded first.
  ASSERT_EQ(1, LoadUpdateList(&PendingUpdates));
  // The answer is also left in the list: an entry that needs nothing loses its inUse, as entry 1
  // does, and those still to be fetched keep it.
  EXPECT_EQ(1, CheckForUpdates(&installed, PendingUpdates.valid));
  EXPECT_EQ(1, PendingUpdates.files[0].inUse);
  EXPECT_EQ(0, PendingUpdates.files[1].inUse);
  EXPECT_EQ(1, PendingUpdates.files[2].inUse);

  // The same list against itself as installed: nothing left to do.
  ASSERT_EQ(1, LoadUpdateList(&PendingUpdates));
  UpdateInfo same{};
  // This loader takes versions from the list's text and not from the disk, so both sides are equal
  // even for fresh.ocx, which is not installed.
  ASSERT_EQ(1, LoadUpdateList(&same));
  EXPECT_EQ(0, CheckForUpdates(&same, PendingUpdates.valid));
  // This runs over the whole capacity, also the entries from 98 on that the loader never writes;
  // those are 0 because TearDown clears the global after each test.
  for (const UpdateFileEntry& entry : PendingUpdates.files) EXPECT_EQ(0, entry.inUse);
}

}  // namespace
