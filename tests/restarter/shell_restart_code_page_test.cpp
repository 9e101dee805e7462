// The shell-name rule under the double-byte ANSI code pages: a program file
// whose name holds a character with 0x5C as its second byte (表explorer.exe
// in code page 932) is not the shell, in the decision and end to end on the
// real process list. The restart request is caught in the import table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "code_pages.h"
#include "full_path_list.h"
#include "iat_hook.h"
#include "row_trace.h"
#include "shell_restart.h"
#include "suite_test.h"
#include "suitelib/owners.h"

using suite_test::Child;
using suite_test::DoubleByteCodePage;

namespace {

int g_restartCalls = 0;

BOOL WINAPI FakeExitWindowsEx(UINT, DWORD) {
  ++g_restartCalls;
  return TRUE;
}

class CodePageShell : public suite_test::CodePageTest {
 protected:
  void SetUp() override {
    CodePageTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(hook_.installed());
    g_restartCalls = 0;
  }
  iat::Replacement hook_{"USER32.dll", "ExitWindowsEx", reinterpret_cast<void*>(&FakeExitWindowsEx)};
};

TEST_F(CodePageShell, SplitsProgramFileTextsByCharacter) {
  // The lead byte of the code page's 0x5C character (949 has none, but its
  // lead bytes still take the next byte, whatever it is).
  const std::string x = page_->backslash ? page_->backslash : "\x95\x5C";
  const std::string w = page_->wide;
  struct Case {
    std::string exeFile;
    bool shell;
  } const cases[] = {
      {x + "explorer.exe", false},
      {"C:\\WINDOWS\\" + x + "explorer.exe", false},
      {x + "EXPLORER.EXE", false},
      {"C:\\" + x + "\\explorer.exe", true},  // a folder name that ends in 0x5C as second byte
      {"C:\\" + w + "\\explorer.exe", true},
      {"C:\\" + x + "\\" + x + "explorer.exe", false},
      {"C:\\WINDOWS\\explorer.exe", true},
      {"explorer.exe", true},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(cases[i].shell, IsShellProgramFile(cases[i].exeFile.c_str()))
        << suite_test::RowTrace("exeFile", cases[i].exeFile);
}

// Starts a copy of the waiting helper under the given file name, in a folder
// of its own; the name must reach the system as these very bytes.
bool StartAs(Child& child, const std::string& folderTag, const std::string& fileName) {
  const std::string folder = suite_test::ScratchFolder(folderTag);
  const std::string path = folder + "\\" + fileName;
  if (!suite_test::CopyFileTo(suite_test::HelperProgram("fakeproc.exe"), path)) return false;
  WIN32_FIND_DATAA found;
  const suite::FindHandle search(FindFirstFileA(path.c_str(), &found));
  if (!search) return false;
  return fileName == found.cFileName && child.Start(path, "--life 60000");
}

TEST_F(CodePageShell, AProcessWhoseNameHidesABackslashSurvives) {
  // Code page 949 has no character ending in 0x5C: there any two-byte
  // character stands in.
  const std::string cp = std::to_string(page_->codePage);
  Child hidden, shell, inFolder;
  const std::string name = suite_test::DoubleByteName(*page_, "explorer.exe");
  ASSERT_TRUE(StartAs(hidden, "cp_hidden_" + cp, name))
      << "the double-byte file name did not survive: is the Unix locale there?";
  ASSERT_TRUE(StartAs(shell, "cp_shell_" + cp, "explorer.exe"));
  // The shell in a folder whose name ends in 0x5C as second byte.
  const std::string folder = suite_test::ScratchFolder("cp_folder_" + cp) + "\\" + suite_test::DoubleByteName(*page_, "");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(suite_test::CopyFileTo(suite_test::HelperProgram("fakeproc.exe"), folder + "\\explorer.exe"));
  ASSERT_TRUE(inFolder.Start(folder + "\\explorer.exe", "--life 60000"));

  // 95 to ME list full paths: there the name's 0x5C byte follows a real
  // backslash or two.
  const bool fullPaths = suite_test::OnWine() && suite_test::On95Family();
  std::unique_ptr<full_path_list::FullPathList> list;
  if (fullPaths) {
    list = std::make_unique<full_path_list::FullPathList>();
    ASSERT_TRUE(list->installed());
  }
  EXPECT_EQ(TRUE, TerminateShellAndRestart(RESTART_KILL_SHELL));
  if (fullPaths) {
    EXPECT_GE(list->fullPaths(), 3) << "the list named the processes by their full paths";
  }
  EXPECT_EQ(1, g_restartCalls);
  EXPECT_TRUE(shell.Wait(5000));
  EXPECT_EQ(1u, shell.ExitCode());
  EXPECT_TRUE(inFolder.Wait(5000));
  EXPECT_EQ(1u, inFolder.ExitCode());
  EXPECT_TRUE(hidden.Running()) << "a program named " << name << " is not the shell";
}

}  // namespace
