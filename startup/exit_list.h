// The functions registered through atexit, chiefly the destructors of static
// objects, as a list from the latest registration back: atexit (at_exit.cpp)
// adds to it, the entry (program_start.cpp) runs it once WinMain returns.
#pragma once

namespace suite_startup {

using ExitFunction = void (*)();

struct ExitNode {
  ExitFunction function;
  ExitNode* previous;
};

// The latest registration; null while there is none.
extern ExitNode* g_lastExitNode;

}  // namespace suite_startup
