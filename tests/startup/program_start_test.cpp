// The shipped programs' start-up, through destructor_marks.exe (built on it
// like the programs): every static object's destructor runs, last
// constructed first, including those registered beyond the start-up's
// static room and those registered while destructors run; a refusal of the
// heap is answered, not a crash; and the exit code is WinMain's.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "destructor_marks.h"
#include "suite_test.h"

namespace {

// Marks as the file holds them, one line each.
std::string Lines(std::initializer_list<const char*> marks) {
  std::string text;
  for (const char* mark : marks) text += std::string(mark) + "\n";
  return text;
}

// The destructors' marks "d<from>" down to "d<to>".
std::string Destroyed(int from, int to) {
  std::string text;
  for (int number = from; number >= to; --number) text += "d" + std::to_string(number) + "\n";
  return text;
}

struct Case {
  const char* name;
  const char* options;
  DWORD exitCode;
  std::string marks;
};

// The start-up keeps the first 32 registrations of a run in static room and
// takes the heap for every one after those. Objects are numbered in the
// order of their construction.
const int kLast = kStaticMarkers - 1;
const Case kCases[] = {
    // 0: the 80 objects and WinMain's own registration, all in reverse;
    // WinMain's result with its top bit set.
    {"all", "", 0xB2D05E00u, Lines({"atexit accepted", "late"}) + Destroyed(kLast, 0)},
    // 1: the first object constructed registers in its destructor, after
    // every other function has run: this one runs last of all.
    {"first", "register=0x1", 3, Lines({"atexit accepted", "late"}) + Destroyed(kLast, 0) + Lines({"r0"})},
    // 2: several from one destructor in the static part: they run at once,
    // the last registered first, before the objects constructed earlier.
    {"several", "register=31x4", 5,
     Lines({"atexit accepted", "late"}) + Destroyed(kLast, 31) + Lines({"r3", "r2", "r1", "r0"}) + Destroyed(30, 0)},
    // 3: the heap refuses: registrations beyond the static room are answered
    // non-zero and never run; those inside it all run, and the exit code is
    // still WinMain's.
    {"heap_refused", "heap=refuse", 7, Lines({"atexit refused"}) + Destroyed(31, 0)},
    // 4: and while destructors run: the room counts every registration of the
    // run, so both are refused, and the rest still runs.
    {"heap_refused_at_exit", "register=31x2 heap=refuse", 8,
     Lines({"atexit refused", "d31", "r0 refused", "r1 refused"}) + Destroyed(30, 0)},
};

TEST(ProgramStart, EveryRegisteredDestructorRunsLastConstructedFirst) {
  const std::string program = suite_test::HelperProgram("destructor_marks.exe");
  const std::string folder = suite_test::ScratchFolder("startup_marks");
  for (size_t row = 0; row < sizeof kCases / sizeof kCases[0]; ++row) {
    const Case& c = kCases[row];
    SCOPED_TRACE("row " + std::to_string(row) + " (" + c.name + ")");
    const std::string file = folder + "\\" + c.name + ".txt";
    const std::string arguments = "\"" + file + "\" " + std::to_string(c.exitCode) + " " + c.options;
    EXPECT_EQ(c.exitCode, suite_test::RunProgram(program, arguments));
    // Whole texts, so that a failure shows the lines that differ.
    EXPECT_EQ(c.marks, suite_test::ReadWholeFile(file));
  }
}

// Starts program with exactly this command line (the program is named apart
// from it, so the line's first word may be anything) and, when show is not
// negative, that show state in its start-up record; gives its exit code, or
// 0xFFFFFFFF when it did not start or end.
DWORD RunWithCommandLine(const std::string& program, std::string line, int show = -1) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (show >= 0) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
  }
  PROCESS_INFORMATION info{};
  line.push_back('\0');
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return 0xFFFFFFFF;
  const suite::KernelHandle process = suite::ProcessOf(info);
  DWORD code = 0xFFFFFFFF;
  if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.get(), &code))
    return 0xFFFFFFFF;
  return code;
}

// WinMain gets the command line behind the program's own name and the
// blanks after it, whether the name is quoted or not. destructor_marks.exe
// answers 102 when it finds no FILE and CODE, and CODE once it wrote FILE.
TEST(ProgramStart, WinMainGetsTheWordsAfterTheProgramName) {
  const std::string program = suite_test::HelperProgram("destructor_marks.exe");
  const std::string folder = suite_test::ScratchFolder("startup_line");
  const std::string file = folder + "\\marks.txt";
  struct Row {
    const char* name;
    std::string line;
    DWORD exitCode;
  };
  const Row rows[] = {
      // 0: a quoted name, which may hold blanks; all blanks behind it go.
      {"quoted", "\"C:\\Program Files\\marks.exe\"  \"" + file + "\" 11", 11},
      // 1: an unquoted name ends at the first blank.
      {"unquoted", "marks.exe \"" + file + "\" 12", 12},
      // 2: and at a tab.
      {"unquoted_tab", "marks.exe\t\"" + file + "\"\t13", 13},
      // 3: a quote inside an unquoted name does not start a quoted part.
      {"unquoted_quote", "mar\"ks.exe \"" + file + "\" 14", 14},
      // 4: a name alone, unquoted or with an opening quote and no closing
      // one: nothing is left for WinMain.
      {"name_only", "marks.exe", 102},
      {"unclosed_quote", "\"marks.exe " + file + " 15", 102},
  };
  for (size_t row = 0; row < sizeof rows / sizeof rows[0]; ++row) {
    const Row& r = rows[row];
    SCOPED_TRACE("row " + std::to_string(row) + " (" + r.name + "): " + r.line);
    DeleteFileA(file.c_str());
    EXPECT_EQ(r.exitCode, RunWithCommandLine(program, r.line));
    const std::string marks = suite_test::ReadWholeFile(file);
    EXPECT_EQ(r.exitCode != 102, marks.rfind("atexit accepted\n", 0) == 0) << marks;
  }
}

// WinMain's show argument is the one its starter put in the start-up
// record, and SW_SHOWDEFAULT when the starter gave none.
TEST(ProgramStart, WinMainGetsTheShowStateItWasStartedWith) {
  const std::string program = suite_test::HelperProgram("destructor_marks.exe");
  EXPECT_EQ(DWORD(SW_SHOWDEFAULT), RunWithCommandLine(program, "marks.exe show=report"));
  for (int show : {SW_HIDE, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED}) {
    EXPECT_EQ(DWORD(show), RunWithCommandLine(program, "marks.exe show=report", show)) << "show " << show;
  }
}

// The start-up's memcmp and memmove, through a program built on it
// (c_functions_check.exe); it names each failed row.
TEST(ProgramStart, CompareAndMoveOfTheStartUp) {
  std::string output;
  EXPECT_EQ(0u, suite_test::RunProgram(suite_test::HelperProgram("c_functions_check.exe"), "", 60000, &output));
  EXPECT_EQ("", output);
}

}  // namespace
