// A program with one top-level window, standing in for another program that
// tests send messages to. It appends what it receives to a log file, one
// line each, so tests can see what another program sent it. Two forms:
//
//   window_helper.exe CLASS LOGFILE [--life MS] [--hang MS] [--stay]
//     A window of class CLASS logging to LOGFILE: READY when the window
//     exists, then QUERYENDSESSION, "ENDSESSION <wParam>", CLOSE and DESTROY
//     as they come (a restart request's messages, WM_CLOSE, WM_DESTROY).
//     WM_CLOSE destroys the window; the end of its life (default two
//     minutes) destroys it too.
//
//   ZKCLOCK.EXE [--life MS] [--hang MS] [--stay]
//     Copied to the file name of one of the suite's programs (kSuitePrograms),
//     it registers that program's window class and logs to its own path +
//     ".log": START when the window exists, then CLOSE and DESTROY. WM_CLOSE
//     alone does not end it; WM_DESTROY does. At the end of its life (default
//     one minute) it ends without destroying its window.
//
// --hang makes it stop handling messages for MS milliseconds on WM_CLOSE;
// --stay makes it log WM_DESTROY without ending.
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

void Log(const char* line) { AppendLine(g_log, line); }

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
      Log("CLOSE\n");
      if (g_hang) Sleep(g_hang);
      if (g_form->closeDestroys) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      Log("DESTROY\n");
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
    if (i + 1 >= __argc) break;
    if (std::strcmp(__argv[i], "--hang") == 0) g_hang = static_cast<DWORD>(std::strtoul(__argv[++i], nullptr, 10));
    else if (std::strcmp(__argv[i], "--life") == 0) life = static_cast<UINT>(std::strtoul(__argv[++i], nullptr, 10));
  }

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = className;
  if (!RegisterClassA(&windowClass)) return registerFailed;
  HWND window = CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                instance, nullptr);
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
