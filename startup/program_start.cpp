// The process entry of the shipped programs. It does what a C runtime's
// start-up would: runs the static constructors, hands the usual four
// arguments to WinMain, then runs the destructors registered on the way and
// ends the process with WinMain's result.
#include <windows.h>

#include "exit_list.h"

extern "C" {
using StartupFunction = void (*)();
// Laid out by the linker: -1, the constructors (run last to first), 0; the
// same for the destructors (run first to last).
extern StartupFunction __CTOR_LIST__[];
extern StartupFunction __DTOR_LIST__[];

void __stdcall WinMainCRTStartup();
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

suite_startup::ExitNode* suite_startup::g_lastExitNode = nullptr;

namespace {

void RunConstructors() {
  int count = 0;
  while (__CTOR_LIST__[count + 1] != nullptr) ++count;
  for (int i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

// Runs the functions registered through atexit, the latest first, then the
// linker's list. A function may register another (a destructor that
// registers one): that one runs next. Nodes are not given back: the process
// ends right after, and freeing them would make every program import
// HeapFree.
void RunDestructors() {
  while (suite_startup::ExitNode* const node = suite_startup::g_lastExitNode) {
    suite_startup::g_lastExitNode = node->previous;
    node->function();
  }
  for (int i = 1; __DTOR_LIST__[i] != nullptr; ++i) __DTOR_LIST__[i]();
}

// The command line after the program's own name and the blanks behind it.
// Byte by byte: no trail byte of a double-byte code page is a quote, a blank
// or a control character (they start at 0x40).
char* ArgumentsOf(char* line) {
  if (*line == '"') {
    ++line;
    while (*line != '\0' && *line != '"') ++line;
    if (*line == '"') ++line;
  } else {
    while (static_cast<unsigned char>(*line) > ' ') ++line;
  }
  while (*line != '\0' && static_cast<unsigned char>(*line) <= ' ') ++line;
  return line;
}

}  // namespace

extern "C" void __stdcall WinMainCRTStartup() {
  RunConstructors();
  STARTUPINFOA startup;
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
  const int code = WinMain(GetModuleHandleA(nullptr), nullptr, ArgumentsOf(GetCommandLineA()), show);
  RunDestructors();
  ExitProcess(static_cast<UINT>(code));
}
