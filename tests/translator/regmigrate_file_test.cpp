// The built regmigrate.exe as a file: its version resource and its icon (its
// imports are the PE check's).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite_test.h"
#include "suitelib/owners.h"

namespace {

const std::string kProgram = suite_test::BuiltFile(SUITE_REGMIGRATE_EXE);

TEST(RegmigrateProgram, VersionResourceSays1002AndIcon128Exists) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(kProgram.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(kProgram.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(0x00010000u, fixed->dwFileVersionMS);
  EXPECT_EQ(0x00000002u, fixed->dwFileVersionLS);
  char* text = nullptr;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904b0\\FileVersion", reinterpret_cast<void**>(&text),
                             &length));
  EXPECT_STREQ("1.0.0.2", text);

  const suite::LibraryModule module(LoadLibraryExA(kProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_NE(nullptr, module.get());
  EXPECT_NE(nullptr, FindResourceA(module.get(), MAKEINTRESOURCEA(128), MAKEINTRESOURCEA(14)));  // RT_GROUP_ICON
  EXPECT_EQ(nullptr, FindResourceA(module.get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(5)));     // no dialog
  HICON icon = static_cast<HICON>(LoadImageA(module.get(), MAKEINTRESOURCEA(128), IMAGE_ICON, 32, 32, 0));
  EXPECT_NE(nullptr, icon);
  if (icon) DestroyIcon(icon);
}

}  // namespace
