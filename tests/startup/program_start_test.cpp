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

}  // namespace
