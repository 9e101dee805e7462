// The file version queries on small programs whose version resources were
// built for these tests: block order, the fixed-number text, the failure
// text from string resource 2504 and buffers that are never overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "caller.h"
#include "iat_hook.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/module.h"
#include "suitelib/versions.h"

namespace {

const char kFailureText[] = "Version unknown";  // versions_test.rc

enum Fixture { kB0, kE4, kBoth, kFixed, kNone, kLongText, kNoFixed, kMissing };
const char* const kFixtureNames[] = {"B0", "E4", "BOTH", "FIXED", "NONE", "LONGTEXT", "NOFIXED", "MISSING"};

std::string FixturePath(Fixture f) {
  switch (f) {
    case kB0: return SUITE_FIXTURE_BLOCK_B0;
    case kE4: return SUITE_FIXTURE_BLOCK_E4;
    case kBoth: return SUITE_FIXTURE_BLOCK_BOTH;
    case kFixed: return SUITE_FIXTURE_FIXED_ONLY;
    case kNone: return SUITE_FIXTURE_NONE;
    case kLongText: return SUITE_FIXTURE_LONG_TEXT;
    case kNoFixed: return SUITE_FIXTURE_NO_FIXED;
    default: return std::string();
  }
}

std::string WindowsDirectory() {
  char buffer[MAX_PATH];
  GetWindowsDirectoryA(buffer, MAX_PATH);
  return buffer;
}

class VersionQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleInstance = GetModuleHandleA(nullptr);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    tag_ = std::string("lv_") + info->name();
    CreateDirectoryA((suite_test::SystemDir() + "\\Palvex").c_str(), nullptr);
    CreateDirectoryA((suite_test::SystemDir() + "\\Palvex\\Tember").c_str(), nullptr);
    CreateDirectoryA((suite_test::SystemDir() + "\\Palvex\\Tember\\Library").c_str(), nullptr);
    current_ = suite_test::ScratchFolder(tag_);
    GetCurrentDirectoryA(MAX_PATH, savedCurrent_);
    SetCurrentDirectoryA(current_.c_str());
  }
  void TearDown() override {
    SetCurrentDirectoryA(savedCurrent_);
    for (const std::string& path : placed_) {
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
  }

  // Copies a fixture into folder under a name of this test's own; gives the
  // bare file name. A missing fixture places nothing.
  std::string Place(suite_test::Caller caller, Fixture f, const std::string& folder) {
    const auto trace = caller.Trace();
    const std::string name = tag_ + "_" + std::to_string(int(f)) + ".exe";
    if (f != kMissing) {
      const std::string path = folder + "\\" + name;
      EXPECT_TRUE(suite_test::CopyFileTo(suite_test::BuiltFile(FixturePath(f)), path)) << path;
      placed_.push_back(path);
    }
    return name;
  }

  std::string tag_;
  std::string current_;
  char savedCurrent_[MAX_PATH] = {};
  std::vector<std::string> placed_;
};

using Query = int (*)(const char*, char*, int);

int CodedTember(const char* name, char* text, int size) { return GetCodedFileVersion(TemberDir, name, text, size); }
int CodedSystem(const char* name, char* text, int size) { return GetCodedFileVersion(SystemDir, name, text, size); }

enum Where { kInSystem, kInWindows, kInCurrent, kInTember };
const char* const kWhereNames[] = {"system", "windows", "current", "tember"};

const char* QueryName(Query query) {
  if (query == GetSystemFileVersion) return "GetSystemFileVersion";
  if (query == GetSystemFileVersionOneBlock) return "GetSystemFileVersionOneBlock";
  if (query == GetSystemProductVersion) return "GetSystemProductVersion";
  if (query == GetWindowsFileVersion) return "GetWindowsFileVersion";
  if (query == GetCurrentDirFileVersion) return "GetCurrentDirFileVersion";
  if (query == CodedTember) return "CodedTember";
  if (query == CodedSystem) return "CodedSystem";
  return "another query";
}

struct VersionCase {
  Fixture fixture;
  Where where;
  Query query;
  bool leadingBackslash;  // the name passed begins with "\"
  int result;
  const char* text;
};

TEST_F(VersionQueries, GiveTheFirstBlockFoundElseTheFixedNumbers) {
  const VersionCase cases[] = {
      // Block 040904B0 only; its text with "%" comes back unchanged.
      {kB0, kInSystem, GetSystemFileVersion, true, 1, "5.13.01.2003-1.00 %s%d"},
      {kB0, kInSystem, GetSystemFileVersionOneBlock, true, 1, "5.13.01.2003-1.00 %s%d"},
      {kB0, kInSystem, GetSystemProductVersion, true, 1, "B0 product 1.00"},
      // Block 040904e4 only: the one-block query skips it for the fixed numbers.
      {kE4, kInSystem, GetSystemFileVersion, true, 1, "E4 file 3.00"},
      {kE4, kInSystem, GetSystemFileVersionOneBlock, true, 1, "5.13.01.2003"},
      {kE4, kInSystem, GetSystemProductVersion, true, 1, "E4 product 3.00"},
      {kE4, kInWindows, GetWindowsFileVersion, true, 1, "E4 file 3.00"},
      {kE4, kInCurrent, GetCurrentDirFileVersion, false, 1, "E4 file 3.00"},
      {kE4, kInTember, CodedTember, false, 1, "E4 file 3.00"},
      // Both blocks: 040904B0 wins wherever it stands in the file.
      {kBoth, kInSystem, GetSystemFileVersion, true, 1, "B0 file 4.00"},
      {kBoth, kInSystem, GetSystemFileVersionOneBlock, true, 1, "B0 file 4.00"},
      {kBoth, kInSystem, GetSystemProductVersion, true, 1, "B0 product 4.00"},
      {kBoth, kInWindows, GetWindowsFileVersion, true, 1, "B0 file 4.00"},
      {kBoth, kInCurrent, GetCurrentDirFileVersion, false, 1, "B0 file 4.00"},
      {kBoth, kInSystem, CodedSystem, false, 1, "B0 file 4.00"},
      // Fixed numbers only: file 5.13.1.2003, product 2.0.0.7.
      {kFixed, kInSystem, GetSystemFileVersion, true, 1, "5.13.01.2003"},
      {kFixed, kInSystem, GetSystemProductVersion, true, 1, "2.00.00.0007"},
      {kFixed, kInCurrent, GetCurrentDirFileVersion, false, 1, "5.13.01.2003"},
      {kFixed, kInTember, CodedTember, false, 1, "5.13.01.2003"},
      // A version resource with neither strings nor fixed numbers: nothing
      // of it is read as a version.
      {kNoFixed, kInSystem, GetSystemFileVersion, true, 0, kFailureText},
      {kNoFixed, kInSystem, GetSystemProductVersion, true, 0, kFailureText},
      // No version resource, no file, a name without its leading backslash.
      {kNone, kInSystem, GetSystemFileVersion, true, 0, kFailureText},
      {kNone, kInCurrent, GetCurrentDirFileVersion, false, 0, kFailureText},
      {kMissing, kInSystem, GetSystemFileVersion, true, 0, kFailureText},
      {kMissing, kInWindows, GetWindowsFileVersion, true, 0, kFailureText},
      {kMissing, kInTember, CodedTember, false, 0, kFailureText},
      {kMissing, kInSystem, GetSystemFileVersionOneBlock, true, 0, kFailureText},
      {kNone, kInSystem, GetSystemProductVersion, true, 0, kFailureText},
      {kB0, kInSystem, GetSystemFileVersion, false, 0, kFailureText},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const VersionCase& c = cases[i];
    SCOPED_TRACE(suite_test::RowTrace("fixture", kFixtureNames[c.fixture], "where", kWhereNames[c.where], "query",
                                      QueryName(c.query), "leadingBackslash", c.leadingBackslash));
    std::string folder;
    switch (c.where) {
      case kInSystem: folder = suite_test::SystemDir(); break;
      case kInWindows: folder = WindowsDirectory(); break;
      case kInCurrent: folder = current_; break;
      case kInTember: folder = suite_test::SystemDir() + "\\Palvex\\Tember"; break;
    }
    const std::string name = (c.leadingBackslash ? "\\" : "") + Place(SUITE_HERE, c.fixture, folder);
    char text[100];
    std::memset(text, 0xbd, sizeof text);
    EXPECT_EQ(c.result, c.query(name.c_str(), text, sizeof text));
    EXPECT_STREQ(c.text, text);
  }
}

TEST_F(VersionQueries, RefusedPathCodesLeaveTheBufferAlone) {
  // The file is there in every folder a code could name, so only the code
  // itself can refuse.
  const std::string name = Place(SUITE_HERE, kFixed, suite_test::SystemDir() + "\\Palvex\\Tember\\Library");
  Place(SUITE_HERE, kFixed, suite_test::SystemDir());
  const PathCode refused[] = {0, 9, TemberLibraryDir, 16, 255};
  for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("code", refused[i]));
    char text[100];
    std::memset(text, 0xbd, sizeof text);
    EXPECT_EQ(0, GetCodedFileVersion(refused[i], name.c_str(), text, sizeof text));
    for (char byte : text) ASSERT_EQ(char(0xbd), byte);
  }
  char text[100];
  EXPECT_EQ(1, GetCodedFileVersion(SystemDir, name.c_str(), text, sizeof text));
  EXPECT_STREQ("5.13.01.2003", text);
}

struct BufferCase {
  Fixture fixture;
  int size;
  int result;
  const char* text;  // nullptr: nothing written at all
};

TEST_F(VersionQueries, NeverWriteBeyondTheCallersBuffer) {
  const std::string longText =
      "5.13.01.2003-1.00 0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789";
  const BufferCase cases[] = {
      {kLongText, 100, 0, kFailureText},  // the text does not fit: failure text instead
      {kLongText, int(longText.size()), 0, kFailureText},
      {kLongText, int(longText.size()) + 1, 1, longText.c_str()},
      {kFixed, 13, 1, "5.13.01.2003"},  // fixed-number text and its NUL exactly fit
      {kFixed, 12, 0, "Version unk"},   // one short: the failure text, cut to fit
      {kNone, 5, 0, "Vers"},
      {kNone, 0, 0, nullptr},
      // A buffer of no characters gets nothing, not even from a file that
      // has a version string or the fixed numbers.
      {kB0, 0, 0, nullptr},
      {kFixed, 0, 0, nullptr},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const BufferCase& c = cases[i];
    SCOPED_TRACE(suite_test::RowTrace("fixture", kFixtureNames[c.fixture], "size", c.size));
    const std::string name = "\\" + Place(SUITE_HERE, c.fixture, suite_test::SystemDir());
    char buffer[300];
    std::memset(buffer, 0xbd, sizeof buffer);
    EXPECT_EQ(c.result, GetSystemFileVersion(name.c_str(), buffer, c.size));
    if (c.text) {
      EXPECT_STREQ(c.text, buffer);
    } else {
      EXPECT_EQ(char(0xbd), buffer[0]);
    }
    for (size_t b = size_t(c.size); b < sizeof buffer; ++b) ASSERT_EQ(char(0xbd), buffer[b]) << "byte " << b;
  }
}

TEST_F(VersionQueries, PathsTooLongForTheirBufferAreRefused) {
  // system directory + name must fit 260 characters with the NUL: a path of
  // 260 characters is refused before the file is looked at, one of 259 is
  // looked up (and missing).
  const std::string system = suite_test::SystemDir();
  const std::string tooLong = "\\" + std::string(259 - system.size(), 'a');
  const std::string fits = "\\" + std::string(258 - system.size(), 'a');
  char text[100];
  std::memset(text, 0xbd, sizeof text);
  EXPECT_EQ(0, GetSystemFileVersion(tooLong.c_str(), text, sizeof text));
  EXPECT_EQ(char(0xbd), text[0]);
  EXPECT_EQ(0, GetSystemFileVersion(fits.c_str(), text, sizeof text));
  EXPECT_STREQ(kFailureText, text);
}

// Failures Wine does not produce on a good file, made through the import
// table: no memory for the version block, and a read of the version
// information that fails after its size was given.
HGLOBAL WINAPI RefuseAllocation(UINT, SIZE_T) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}
BOOL WINAPI RefuseVersionRead(LPCSTR, DWORD, DWORD, LPVOID) {
  SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return FALSE;
}

TEST_F(VersionQueries, FailuresAfterTheSizeWasGiven) {
  const std::string name = "\\" + Place(SUITE_HERE, kBoth, suite_test::SystemDir());
  struct Row {
    const char* dll;
    const char* function;
    void* replacement;
    const char* text;  // nullptr: the caller's buffer is left as it was
  };
  const Row rows[] = {
      {"KERNEL32.dll", "GlobalAlloc", reinterpret_cast<void*>(&RefuseAllocation), nullptr},
      {"VERSION.dll", "GetFileVersionInfoA", reinterpret_cast<void*>(&RefuseVersionRead), kFailureText},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(suite_test::RowTrace("refused", row.function));
    char text[100];
    std::memset(text, 0xbd, sizeof text);
    int result = -1;
    {
      iat::Replacement refusal(row.dll, row.function, row.replacement);
      ASSERT_TRUE(refusal.installed());
      result = GetSystemFileVersion(name.c_str(), text, sizeof text);
    }
    EXPECT_EQ(0, result);
    if (row.text) {
      EXPECT_STREQ(row.text, text);
    } else {
      for (char byte : text) ASSERT_EQ(char(0xbd), byte);
    }
  }
  // Without the refusals the same query finds the version.
  char text[100];
  EXPECT_EQ(1, GetSystemFileVersion(name.c_str(), text, sizeof text));
  EXPECT_STREQ("B0 file 4.00", text);
}

}  // namespace
