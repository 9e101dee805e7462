// The temporary folder cleanup while the folders it works on disappear under
// it: another program removing them mid-walk is staged by removing them from
// inside the cleanup's own directory search (caught in the import table).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "caller.h"
#include "iat_hook.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/owners.h"
#include "suitelib/temp_cleanup.h"

namespace {

using FindNextFn = BOOL(WINAPI*)(HANDLE, WIN32_FIND_DATAA*);

// What the staged search does: on its Nth call it removes a folder tree.
struct Vanish {
  FindNextFn original = nullptr;
  int calls = 0;
  int at = 0;
  std::string folder;
  bool removing = false;
  bool done = false;
} g_vanish;

// Whether the folder is gone or holds nothing any more (a folder that the
// cleanup has open stays, empty, until its search ends: as on Windows).
bool GoneOrEmpty(const std::string& folder) {
  WIN32_FIND_DATAA found;
  suite::FindHandle search(FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!search) return true;
  bool empty = true;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") empty = false;
  } while (empty && FindNextFileA(search.get(), &found));
  return empty;
}

BOOL WINAPI VanishingFindNext(HANDLE search, WIN32_FIND_DATAA* found) {
  if (!g_vanish.removing && ++g_vanish.calls == g_vanish.at) {
    g_vanish.removing = true;  // the removal's own searches pass straight on
    suite_test::RemoveTree(g_vanish.folder);
    g_vanish.done = GoneOrEmpty(g_vanish.folder);
    g_vanish.removing = false;
  }
  return g_vanish.original(search, found);
}

using suite_test::SystemDir;
using suite_test::TempDir;
using suite_test::Exists;

void MakeFiles(suite_test::Caller caller, const std::string& folder, int count) {
  const auto trace = caller.Trace();
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
  for (int i = 0; i < count; ++i) ASSERT_TRUE(suite_test::WriteWholeFile(folder + "\\f" + std::to_string(i) + ".tmp", "x"));
}

TEST(CleanupWhileFoldersVanish, GoesOnWithTheOtherFolders) {
  const std::string zentaro = SystemDir() + "\\Zentaro";
  const std::string graphics = zentaro + "\\Graphics";
  const std::string zentaroD = TempDir() + "ZentaroD";
  const std::string winXp = zentaroD + "\\WinXP_2K";
  const std::string setupDir = zentaroD + "\\SetupDir";

  // Which folder vanishes, and at which search step of the cleanup.
  const struct {
    std::string folder;
    int at;
  } cases[] = {
      {graphics, 1},                  // right after the first entry of the first folder
      {graphics, 5},                  // in the middle of its files
      {graphics + "\\Sub", 12},       // a subfolder while the cleanup is inside it
      {zentaroD, 3},                  // the parent of the later folders
      {setupDir, 2},                  // a folder of a later row
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("folder", cases[i].folder, "at", cases[i].at));
    suite_test::RemoveTree(zentaro);
    suite_test::RemoveTree(zentaroD);
    ASSERT_TRUE(CreateDirectoryA(zentaro.c_str(), nullptr));
    MakeFiles(SUITE_HERE, graphics, 8);
    MakeFiles(SUITE_HERE, graphics + "\\Sub", 8);
    ASSERT_TRUE(CreateDirectoryA(zentaroD.c_str(), nullptr));
    MakeFiles(SUITE_HERE, winXp, 6);
    MakeFiles(SUITE_HERE, setupDir, 6);
    const std::string beside = zentaro + "\\beside.txt";
    ASSERT_TRUE(suite_test::WriteWholeFile(beside, "keep"));

    g_vanish = Vanish();
    g_vanish.at = cases[i].at;
    g_vanish.folder = cases[i].folder;
    {
      iat::Replacement hook("KERNEL32.dll", "FindNextFileA", reinterpret_cast<void*>(&VanishingFindNext));
      ASSERT_TRUE(hook.installed());
      g_vanish.original = reinterpret_cast<FindNextFn>(hook.original());
      EXPECT_EQ(1, CleanTemporaryFolders());
    }
    EXPECT_TRUE(g_vanish.done) << "the folder vanished during the cleanup";
    // Whatever vanished, the rest was cleaned as usual and nothing beside
    // the cleaned folders was touched.
    EXPECT_FALSE(Exists(graphics));
    EXPECT_FALSE(Exists(winXp));
    EXPECT_FALSE(Exists(setupDir));
    EXPECT_EQ("keep", suite_test::ReadWholeFile(beside));
  }
  suite_test::RemoveTree(zentaro);
  suite_test::RemoveTree(zentaroD);
}

}  // namespace
