// A program with one top-level window, standing in for another program that
// tests send messages to. It appends what it receives to a log file, one
// line each, so tests can see what another program sent it. Two forms:
//
//   window_helper.exe CLASS LOGFILE [--life MS] [--hang MS] [--stay] [--twin] [--times]
//     A window of class CLASS logging to LOGFILE: READY when the window
//     exists, then QUERYENDSESSION, "ENDSESSION <wParam>", CLOSE and DESTROY
//     as they come (a restart request's messages, WM_CLOSE, WM_DESTROY).
//     WM_CLOSE destroys the window; the end of its life (default two
//     minutes) destroys it too.
//
//   ZKCLOCK.EXE [--life MS] [--hang MS] [--stay] [--twin] [--times]
//     Copied to the file name of one of the suite's programs (kSuitePrograms),
//     it registers that program's window class and logs to its own path +
//     ".log": START when the window exists, then CLOSE and DESTROY. WM_CLOSE
//     alone does not end it; WM_DESTROY does. At the end of its life (default
//     one minute) it ends without destroying its window.
//
// --hang makes it stop handling messages for MS milliseconds on WM_CLOSE;
// --stay makes it log WM_DESTROY without ending.
// --twin makes a second window of the same class on the first WM_CLOSE,
// above the first, so a fresh lookup by class finds the second; the CLOSE
// and DESTROY lines then name the window that got the message ("CLOSE 1",
// "DESTROY 2").
// --times ends each CLOSE and DESTROY line with " @" and the tick count
// (GetTickCount, the same clock in every process) at which it arrived.
//
// Every window's title is "Stand-in N" (N = 1, or 2 for the twin), never
// its class name, so only a lookup by class finds it.
//
// Exit code 0 when it ends; 2 when it has no window class (neither CLASS
// LOGFILE nor a suite program's file name). As CLASS LOGFILE, 3 when the
// class cannot be registered, 4 when the window cannot be made; as a suite
// program, 4 and 5.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "append_line.h"

namespace {

// The suite's programs by file name, with their window classes.
const struct {
  const char* file;
  const char* windowClass;
} kSuitePrograms[] = {
    {"ZK2K.EXE", "Zentaro Tray Dock"}, {"ZKCLOCK.EXE", "Palvex Clock"},  {"PALVEXMM.EXE", "PalvexMM"},
    {"ZKGAME.EXE", "Palvex Game"},     {"ZKSCRTST.EXE", "Palvex Screen Test"}, {"ZKBURNER.EXE", "Burnrom"},
    {"ZKTEMBER.EXE", "ZKTemberUpdate"},
};

// What differs between the two forms.
struct Form {
  const char* readyLine;
  UINT life;                // default, in milliseconds
  bool logsSessionEnd;      // WM_QUERYENDSESSION and WM_ENDSESSION
  bool closeDestroys;       // WM_CLOSE destroys the window
  bool lifeEndDestroys;     // the end of its life destroys the window (else it only ends)
};
const Form kNamedClass = {"READY\n", 120000, true, true, true};
const Form kSuiteProgram = {"START\n", 60000, false, false, false};

const Form* g_form = nullptr;
const char* g_log = nullptr;
char g_ownLog[MAX_PATH + 8];  // a suite program's log: its own path + ".log"
DWORD g_hang = 0;
bool g_stay = false;
bool g_twin = false;      // a twin is still to be made
bool g_numbered = false;  // lines name their window
bool g_times = false;
HINSTANCE g_instance = nullptr;
const char* g_className = nullptr;

void Log(const char* line) { AppendLine(g_log, line); }

// A CLOSE or DESTROY line, with the window's number under --twin and the
// arrival time under --times.
void LogMessage(const char* what, HWND window) {
  const DWORD now = GetTickCount();
  char number[24] = "", time[24] = "";
  if (g_numbered) {
    std::snprintf(number, sizeof number, " %ld", static_cast<long>(GetWindowLongPtrA(window, GWLP_USERDATA)));
  }
  if (g_times) std::snprintf(time, sizeof time, " @%lu", static_cast<unsigned long>(now));
  char line[80];
  std::snprintf(line, sizeof line, "%s%s%s\n", what, number, time);
  Log(line);
}

// A window of the program's class, titled "Stand-in <number>".
HWND MakeWindow(int number) {
  char title[32];
  std::snprintf(title, sizeof title, "Stand-in %d", number);
  HWND window = CreateWindowExA(0, g_className, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                g_instance, nullptr);
  if (window) SetWindowLongPtrA(window, GWLP_USERDATA, number);
  return window;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      if (g_form->logsSessionEnd) Log("QUERYENDSESSION\n");
      return TRUE;
    case WM_ENDSESSION:
      if (g_form->logsSessionEnd) {
        char line[32];
        std::snprintf(line, sizeof line, "ENDSESSION %lu\n", static_cast<unsigned long>(wParam));
        Log(line);
      }
      return 0;
    case WM_CLOSE:
      LogMessage("CLOSE", window);
      if (g_twin) {
        g_twin = false;  // one twin only
        HWND twin = MakeWindow(2);
        if (twin) SetWindowPos(twin, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      if (g_hang) Sleep(g_hang);
      if (g_form->closeDestroys) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      LogMessage("DESTROY", window);
      if (!g_stay) PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      if (g_form->lifeEndDestroys) {
        DestroyWindow(window);
      } else {
        PostQuitMessage(0);
      }
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The window class of the suite program whose file name this program has;
// null for any other name.
const char* SuiteProgramClass(const char* path) {
  const char* file = std::strrchr(path, '\\');
  file = file ? file + 1 : path;
  for (const auto& program : kSuitePrograms) {
    if (lstrcmpiA(program.file, file) == 0) return program.windowClass;
  }
  return nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  const char* className = length > 0 && length < sizeof path ? SuiteProgramClass(path) : nullptr;
  int firstOption = 1;
  if (className) {
    g_form = &kSuiteProgram;
    lstrcpyA(g_ownLog, path);
    lstrcatA(g_ownLog, ".log");
    g_log = g_ownLog;
  } else {
    if (__argc < 3) return 2;
    g_form = &kNamedClass;
    className = __argv[1];
    g_log = __argv[2];
    firstOption = 3;
  }
  // The exit codes of the later steps follow those of the form's first steps.
  const int registerFailed = g_form == &kNamedClass ? 3 : 4;

  UINT life = g_form->life;
  for (int i = firstOption; i < __argc; ++i) {
    if (std::strcmp(__argv[i], "--stay") == 0) g_stay = true;
    if (std::strcmp(__argv[i], "--twin") == 0) g_twin = g_numbered = true;
    if (std::strcmp(__argv[i], "--times") == 0) g_times = true;
    if (i + 1 >= __argc) break;
    if (std::strcmp(__argv[i], "--hang") == 0) g_hang = static_cast<DWORD>(std::strtoul(__argv[++i], nullptr, 10));
    else if (std::strcmp(__argv[i], "--life") == 0) life = static_cast<UINT>(std::strtoul(__argv[++i], nullptr, 10));
  }

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = className;
  if (!RegisterClassA(&windowClass)) return registerFailed;
  g_instance = instance;
  g_className = className;
  HWND window = MakeWindow(1);
  if (!window) return registerFailed + 1;
  SetTimer(window, 1, life, nullptr);
  Log(g_form->readyLine);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
