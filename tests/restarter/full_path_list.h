// The real process list as Windows 95, 98 and ME give it, also under Wine:
// they name each process by the full path of its program file, where Wine
// (as NT) gives the bare file name. While a FullPathList lives, the
// process-list functions that code of this program looks up (GetProcAddress,
// through its import table) answer each entry with its process's full path.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

#include "iat_hook.h"
#include "suitelib/owners.h"

namespace full_path_list {

inline decltype(&GetProcAddress) g_lookUp = nullptr;
inline decltype(&Process32First) g_first = nullptr;
inline decltype(&Process32Next) g_next = nullptr;
// Wine's own way to the full path (Vista's, looked up: no release of the
// suite has it).
using ImageNameFunction = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
inline ImageNameFunction g_imageName = nullptr;
inline int g_fullPaths = 0;

inline void PutFullPath(PROCESSENTRY32* entry) {
  if (g_imageName == nullptr) return;
  const suite::KernelHandle process(OpenProcess(0x1000 /* PROCESS_QUERY_LIMITED_INFORMATION */, FALSE,
                                                entry->th32ProcessID));
  char path[MAX_PATH];
  DWORD size = sizeof path;
  if (!process || !g_imageName(process.get(), 0, path, &size)) return;
  lstrcpynA(entry->szExeFile, path, sizeof entry->szExeFile);
  ++g_fullPaths;
}

inline BOOL WINAPI FirstWithFullPath(HANDLE snapshot, PROCESSENTRY32* entry) {
  const BOOL found = g_first(snapshot, entry);
  if (found) PutFullPath(entry);
  return found;
}

inline BOOL WINAPI NextWithFullPath(HANDLE snapshot, PROCESSENTRY32* entry) {
  const BOOL found = g_next(snapshot, entry);
  if (found) PutFullPath(entry);
  return found;
}

inline FARPROC WINAPI LookUpWithFullPaths(HMODULE module, LPCSTR name) {
  const FARPROC found = g_lookUp(module, name);
  if (found == nullptr || HIWORD(reinterpret_cast<ULONG_PTR>(name)) == 0) return found;
  if (std::strcmp(name, "Process32First") == 0) {
    g_first = reinterpret_cast<decltype(g_first)>(reinterpret_cast<void*>(found));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FirstWithFullPath));
  }
  if (std::strcmp(name, "Process32Next") == 0) {
    g_next = reinterpret_cast<decltype(g_next)>(reinterpret_cast<void*>(found));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&NextWithFullPath));
  }
  return found;
}

class FullPathList {
 public:
  FullPathList() : hook_("KERNEL32.dll", "GetProcAddress", reinterpret_cast<void*>(&LookUpWithFullPaths)) {
    g_fullPaths = 0;
    if (!hook_.installed()) return;
    g_lookUp = reinterpret_cast<decltype(g_lookUp)>(hook_.original());
    g_imageName = reinterpret_cast<ImageNameFunction>(
        reinterpret_cast<void*>(g_lookUp(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA")));
  }
  // Whether the list now names full paths.
  bool installed() const { return hook_.installed() && g_imageName != nullptr; }
  // How many entries were answered with a full path so far.
  int fullPaths() const { return g_fullPaths; }

 private:
  iat::Replacement hook_;
};

}  // namespace full_path_list
