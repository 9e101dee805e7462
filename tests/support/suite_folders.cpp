// On a real Windows (not Wine), the test programs that work in the suite's
// own folders and files (below the system folder and the temporary folder)
// must neither change an installed suite nor leave anything behind. Linked
// into those programs as an object: before the first test, when any of
// these is there already, every test is skipped with the reason; after the
// last, whatever of them the tests made is removed, whether they passed or
// failed. So under Wine in the kit; a program of the build tree under Wine
// shares its prefix with the other tests at work there (rig::RunsAlone),
// and nothing is done.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "suite_test.h"

namespace {

// The suite's folders and the fixed file names the tests use there.
std::vector<std::string> SuitePaths() {
  const std::string system = suite_test::SystemDir();
  const std::string temp = suite_test::TempDir();  // with its trailing backslash
  std::vector<std::string> paths = {system + "\\Palvex", system + "\\Zentaro", system + "\\zkupd_sys.dll",
                                    temp + "ZentaroD", temp + "ZentaroD.txt", temp + "ZentaroD_beside.txt"};
  for (const char* program : {"ZK2K.EXE", "ZKCLOCK.EXE", "ZKBURNER.EXE"}) {
    paths.push_back(system + "\\" + program);
    paths.push_back(system + "\\" + program + ".log");
  }
  return paths;
}

class SuiteFoldersGuard : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!suite_test::RunsAlone()) return;
    for (const std::string& path : SuitePaths()) {
      if (suite_test::Exists(path)) {
        found_ = path;
        break;
      }
    }
    if (!found_.empty())
      GTEST_SKIP() << found_ << " is there already (the suite is installed, or an earlier run was ended): "
                   << "these tests would change it";
    armed_ = true;
  }
  void TearDown() override {
    if (!armed_) return;
    for (const std::string& path : SuitePaths()) {
      if (!suite_test::Exists(path)) continue;
      if (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
        suite_test::RemoveTree(path);
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    }
  }

 private:
  std::string found_;
  bool armed_ = false;
};

const ::testing::Environment* const g_guard = ::testing::AddGlobalTestEnvironment(new SuiteFoldersGuard);

}  // namespace
