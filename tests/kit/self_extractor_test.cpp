// The self-extracting kit (HALDKIT.EXE) as a maintainer starts it, by a
// double-click on Windows 95: its folder page offers C:\HALDKIT, takes
// another folder typed in, unpacks there, and then asks whether to start
// the runner; answered no, it starts nothing and ends with 0.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "suite_test.h"

namespace {

const char kProgramName[] = "HALDKIT.EXE";
// Unpacking 75 MB takes a few Wine seconds, more under qemu.
const DWORD kRunTimeout = 240000;
const DWORD kWindowTimeout = 60000;

// NSIS's folder field (control 1019 of its folder page, a dialog inside
// the program's window), with its text.
const int kFolderField = 1019;
struct Edit {
  HWND window = nullptr;
  std::string text;
};

BOOL CALLBACK FindFolderField(HWND child, LPARAM found) {
  if (GetDlgCtrlID(child) != kFolderField) return TRUE;
  Edit* edit = reinterpret_cast<Edit*>(found);
  // Another process's control: GetWindowText would not ask it.
  char text[MAX_PATH] = "";
  DWORD_PTR length = 0;
  SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &length);
  edit->window = child;
  edit->text = text;
  return FALSE;
}

// Waits for a dialog of the program that shows the phrase and whose button
// may be pressed; null when the program ends or the wait times out first.
HWND DialogWith(suite_test::Child* program, const char* phrase, int button, std::string* texts) {
  HWND dialog = nullptr;
  suite_test::WaitUntil(
      [&] {
        dialog = suite_test::VisibleDialogOf(program->Id(), phrase, texts);
        if (dialog != nullptr && IsWindowEnabled(GetDlgItem(dialog, button))) return true;
        dialog = nullptr;
        return !program->Running();
      },
      kWindowTimeout);
  return dialog;
}

void Press(HWND dialog, int button) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

TEST(SelfExtractingKit, AsksForTheFolderUnpacksAndOffersTheRunner) {
  ASSERT_TRUE(suite_test::EmulateRelease(kProgramName, "win95"));
  const std::string folder = suite_test::ScratchFolder("haldkit_gui") + "\\kit folder";
  suite_test::Child program;
  ASSERT_TRUE(program.Start(suite_test::WindowsPath(SUITE_SELF_EXTRACTOR)));

  std::string texts;
  HWND page = DialogWith(&program, "Install", IDOK, &texts);
  ASSERT_NE(nullptr, page) << "no folder page; the program's exit code: " << program.ExitCode();
  // The page is made after the window: wait for its field's text.
  Edit edit;
  suite_test::WaitUntil(
      [&] {
        edit = Edit();
        EnumChildWindows(page, FindFolderField, reinterpret_cast<LPARAM>(&edit));
        return !edit.text.empty();
      },
      kWindowTimeout);
  ASSERT_NE(nullptr, edit.window) << texts;
  EXPECT_EQ("C:\\HALDKIT", edit.text);
  SendMessageA(edit.window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
  Press(page, IDOK);

  HWND question = DialogWith(&program, "Start runtests.exe now?", IDNO, &texts);
  if (question == nullptr) {
    std::string shown;
    suite_test::VisibleDialogOf(program.Id(), nullptr, &shown);
    FAIL() << "no question; the program's exit code: " << program.ExitCode() << "; it shows: " << shown;
  }
  EXPECT_NE(std::string::npos, texts.find(folder)) << texts;
  Press(question, IDNO);
  ASSERT_TRUE(program.Wait(kRunTimeout));
  EXPECT_EQ(0u, program.ExitCode());

  for (const char* name : {"runtests.exe", "manifest.txt", "README.txt", "SHA256SUMS.txt"})
    EXPECT_TRUE(suite_test::Exists(folder + "\\" + name)) << name;
  EXPECT_FALSE(suite_test::Exists(folder + "\\report.txt")) << "the runner ran, though the answer was no";
  suite_test::RemoveTree(folder);
  suite_test::EmulateRelease(kProgramName, "");
}

}  // namespace
