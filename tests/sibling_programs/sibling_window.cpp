// Stands in for one of the suite's programs: copied to that program's file
// name, it registers the program's window class and shows one top-level
// window. It logs to its own path + ".log": START when its window exists,
// then CLOSE and DESTROY as it receives them. WM_CLOSE alone does not end
// it; WM_DESTROY does.
//
//   ZKCLOCK.EXE [--hang MS] [--stay] [--life MS]
//
// --hang makes it stop handling messages for MS milliseconds on WM_CLOSE;
// --stay makes it log WM_DESTROY without ending.
// It ends by itself after --life ms (default one minute).
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "append_line.h"

namespace {

char g_log[MAX_PATH + 8];
DWORD g_hang = 0;
bool g_stay = false;

const struct {
  const char* file;
  const char* windowClass;
} kPrograms[] = {
    {"ZK2K.EXE", "Zentaro Tray Dock"}, {"ZKCLOCK.EXE", "Palvex Clock"},  {"PALVEXMM.EXE", "PalvexMM"},
    {"ZKGAME.EXE", "Palvex Game"},     {"ZKSCRTST.EXE", "Palvex Screen Test"}, {"ZKBURNER.EXE", "Burnrom"},
    {"ZKTEMBER.EXE", "ZKTemberUpdate"},
};

void Log(const char* line) { AppendLine(g_log, line); }

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      Log("CLOSE\n");
      if (g_hang) Sleep(g_hang);
      return 0;
    case WM_DESTROY:
      Log("DESTROY\n");
      if (!g_stay) PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return 2;
  lstrcpyA(g_log, path);
  lstrcatA(g_log, ".log");
  const char* file = std::strrchr(path, '\\');
  file = file ? file + 1 : path;
  const char* className = nullptr;
  for (const auto& program : kPrograms) {
    if (lstrcmpiA(program.file, file) == 0) className = program.windowClass;
  }
  if (!className) return 3;

  UINT life = 60000;
  for (int i = 1; i < __argc; ++i) {
    if (std::strcmp(__argv[i], "--stay") == 0) g_stay = true;
    if (i + 1 >= __argc) break;
    if (std::strcmp(__argv[i], "--hang") == 0) g_hang = static_cast<DWORD>(std::strtoul(__argv[++i], nullptr, 10));
    else if (std::strcmp(__argv[i], "--life") == 0) life = static_cast<UINT>(std::strtoul(__argv[++i], nullptr, 10));
  }

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = className;
  if (!RegisterClassA(&windowClass)) return 4;
  HWND window = CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                instance, nullptr);
  if (!window) return 5;
  SetTimer(window, 1, life, nullptr);
  Log("START\n");

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
