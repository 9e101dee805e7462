// The copies' failure on a missing source: every copy operation gives 0,
// leaves the target's content as it was, and keeps the read-only attribute
// that it cleared before the copy cleared (no partial work is undone).
#include <gtest/gtest.h>

#include <string>

#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/files.h"

namespace {

TEST(SuiteCopies, AMissingSourceFailsAndTheTargetKeepsItsContent) {
  const std::string system = suite_test::SystemDir();
  const std::string suite = system + "\\Palvex";
  const std::string tember = suite + "\\Tember";
  const std::string library = tember + "\\Library";
  for (const std::string& folder : {suite, tember, library}) CreateDirectoryA(folder.c_str(), nullptr);
  const std::string current = suite_test::ScratchFolder("lfb_copies");
  char saved[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(current.c_str()));

  struct Row {
    const char* call;
    int (*copy)(const char* source, const char* target);
    std::string targetFolder;
  };
  const Row rows[] = {
      {"CopyCurrentToFolder", [](const char* s, const char* t) { return CopyCurrentToFolder(SuiteDir, s, t); },
       suite},
      {"CopyLibraryToFolder", [](const char* s, const char* t) { return CopyLibraryToFolder(TemberDir, s, t); },
       tember},
      {"CopyWithinTember", CopyWithinTember, tember},
  };
  // The source's name is nowhere: not in the current directory, nor in the
  // update or library folders.
  const char source[] = "lfb_absent.dat";
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(suite_test::RowTrace("call", r.call));
    const std::string name = "lfb_target" + std::to_string(i) + ".dat";
    const std::string target = r.targetFolder + "\\" + name;
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(suite_test::WriteWholeFile(target, "kept"));
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(0, r.copy(source, name.c_str()));
    EXPECT_EQ("kept", suite_test::ReadWholeFile(target));
    const DWORD attributes = GetFileAttributesA(target.c_str());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_EQ(0u, attributes & FILE_ATTRIBUTE_READONLY) << "cleared before the copy, and not set again";
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(target.c_str());
  }
  SetCurrentDirectoryA(saved);
}

}  // namespace
