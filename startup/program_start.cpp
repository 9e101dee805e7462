// The process entry of the shipped programs. It does what a C runtime's
// start-up would: runs the static constructors, hands the usual four
// arguments to WinMain, then runs the destructors registered on the way and
// ends the process with WinMain's result.
#include <windows.h>

extern "C" {
using StartupFunction = void (*)();
// Laid out by the linker: -1, the constructors (run last to first), 0; the
// same for the destructors (run first to last).
extern StartupFunction __CTOR_LIST__[];
extern StartupFunction __DTOR_LIST__[];

int atexit(StartupFunction function);
void __stdcall WinMainCRTStartup();
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

namespace {

// Destructors of static objects, registered by their constructors. The
// programs have a handful; a registration beyond room is refused.
constexpr int kExitRoom = 32;
StartupFunction g_atExit[kExitRoom];
int g_atExitCount = 0;

void RunConstructors() {
  int count = 0;
  while (__CTOR_LIST__[count + 1] != nullptr) ++count;
  for (int i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

void RunDestructors() {
  while (g_atExitCount > 0) g_atExit[--g_atExitCount]();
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

extern "C" int atexit(StartupFunction function) {
  if (g_atExitCount == kExitRoom) return -1;
  g_atExit[g_atExitCount++] = function;
  return 0;
}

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
