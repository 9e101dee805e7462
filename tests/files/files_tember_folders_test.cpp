// Creation of the suite folder, the update folder and its library folder
// below the system directory of this test's own prefix.
#include <gtest/gtest.h>

#include <string>

#include "row_trace.h"
#include "suitelib/files.h"
#include "suite_test.h"

namespace {

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(TemberFolders, CreatesWhatIsMissingAndTellsWhetherTheLibraryIsNew) {
  const std::string suite = suite_test::SystemDir() + "\\Palvex";
  const std::string folders[] = {suite, suite + "\\Tember", suite + "\\Tember\\Library"};
  // How many of the three folders exist before the call, and the result.
  struct Row {
    int present;
    bool created;
  };
  const Row rows[] = {{0, true}, {1, true}, {2, true}, {3, false}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("present", rows[i].present));
    for (int f = 2; f >= 0; --f) RemoveDirectoryA(folders[f].c_str());
    ASSERT_FALSE(IsFolder(suite)) << "folders left from elsewhere";
    for (int f = 0; f < rows[i].present; ++f) ASSERT_TRUE(CreateDirectoryA(folders[f].c_str(), nullptr));
    EXPECT_EQ(rows[i].created, CreateTemberFolders() != 0);
    for (int f = 0; f < 3; ++f) EXPECT_TRUE(IsFolder(folders[f])) << "folder " << f;
  }
  for (int f = 2; f >= 0; --f) RemoveDirectoryA(folders[f].c_str());
}

}  // namespace
