// Sample program that breaks every load rule the import check enforces.
#include <windows.h>
#include <tlhelp32.h>

extern "C" __declspec(dllimport) int SampleValue();

static BOOL CALLBACK CountMonitor(HMONITOR, HDC, LPRECT, LPARAM data) {
  ++*reinterpret_cast<int*>(data);
  return TRUE;
}

int main() {
  HANDLE list = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  HANDLE self = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
  CloseHandle(self);
  int monitors = 0;
  EnumDisplayMonitors(nullptr, nullptr, CountMonitor, reinterpret_cast<LPARAM>(&monitors));
  HDC screen = GetDC(nullptr);
  int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  if (bits == 0) MessageBoxA(nullptr, "no colours", nullptr, MB_OK);
  CloseHandle(list);
  return SampleValue() + monitors + bits;
}
