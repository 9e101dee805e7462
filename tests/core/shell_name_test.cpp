// The file-name part of a process list entry's program file text.
#include <gtest/gtest.h>

#include <cstring>

#include "shell_name.h"

namespace {

TEST(ShellFileName, Table) {
  struct Case {
    const char* exeFile;
    const char* name;
  } const cases[] = {
      {"C:\\WINDOWS\\EXPLORER.EXE", "EXPLORER.EXE"},
      {"C:\\WINDOWS\\Explorer.exe", "Explorer.exe"},
      {"explorer.exe", "explorer.exe"},
      {"C:\\WINDOWS\\", ""},
      {"\\", ""},
      {"", ""},
      {"a\\b\\c\\IEXPLORER.EXE", "IEXPLORER.EXE"},
      {"C:\\dir.with\\explorer.exe.old", "explorer.exe.old"},
      {"C:/WINDOWS/explorer.exe", "C:/WINDOWS/explorer.exe"},  // only backslashes split
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const char* got = ShellFileNameOf(cases[i].exeFile);
    EXPECT_STREQ(cases[i].name, got) << "row " << i;
    // The name is the tail of the same text, never a copy.
    EXPECT_EQ(cases[i].exeFile + std::strlen(cases[i].exeFile) - std::strlen(got), got) << "row " << i;
  }
}

}  // namespace
