// A program with one top-level window of a given class; it appends the
// messages it receives to a log file, one line each, so tests can see what
// another program sent it (session end, close, destroy).
//
//   window_helper.exe CLASS LOGFILE [--life MS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "append_line.h"

namespace {

const char* g_log = nullptr;

void Log(const char* format, unsigned long value) {
  char line[128];
  std::snprintf(line, sizeof line, format, value);
  AppendLine(g_log, line);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      Log("QUERYENDSESSION\n", 0);
      return TRUE;
    case WM_ENDSESSION:
      Log("ENDSESSION %lu\n", static_cast<unsigned long>(wParam));
      return 0;
    case WM_CLOSE:
      Log("CLOSE\n", 0);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      Log("DESTROY\n", 0);
      PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 3) return 2;
  const char* className = __argv[1];
  g_log = __argv[2];
  UINT life = 120000;
  for (int i = 3; i < __argc; ++i) {
    if (std::strcmp(__argv[i], "--life") == 0 && i + 1 < __argc) life = static_cast<UINT>(std::strtoul(__argv[++i], nullptr, 10));
  }

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = className;
  if (!RegisterClassA(&windowClass)) return 3;
  HWND window = CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                instance, nullptr);
  if (!window) return 4;
  SetTimer(window, 1, life, nullptr);
  Log("READY\n", 0);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
