// Runs both migrations in process, as regmigrate.exe does, and counts every
// registry call through this program's own import table. Given a number k,
// it ends itself just before call k, with no clean-up, as a power loss or a
// killed process would (exit code 77). Without one it runs to the end and
// prints every call, one line each: its number, the function, and the key
// path or value name that it was given.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "iat_hook.h"
#include "translator_app.h"

namespace {

// Zero means no stop: the counter is raised before it is compared, so the first call is already
// number 1.
unsigned long g_stopAt = 0;
unsigned long g_calls = 0;
// Kept in memory and printed at the end of main, so a run that is stopped early prints nothing.
std::string g_log;

// Each replacement calls this before the real function, so call k itself never takes place. With k
// = 3, calls 1 and 2 have reached the registry and the third has not.
void Count(const char* function, const char* argument) {
  ++g_calls;
  if (g_calls == g_stopAt) {
    // TerminateProcess runs no destructors and no exit handlers, so open keys are not closed by
    // the program's own code. ExitProcess is reached only if it fails.
    TerminateProcess(GetCurrentProcess(), 77);
    ExitProcess(77);
  }
  // A null argument is written as nothing; building a string from a null pointer would be
  // undefined.
  g_log += std::to_string(g_calls) + " " + function + " " + (argument != nullptr ? argument : "") + "\n";
}

// The real functions, kept as void* so that one table in main can fill them all; Real gives each
// its type back.
void* g_open = nullptr;
void* g_create = nullptr;
void* g_query = nullptr;
void* g_set = nullptr;
void* g_flush = nullptr;
void* g_close = nullptr;
void* g_info = nullptr;
void* g_enum = nullptr;

// The second parameter serves only to deduce the function type. The &RegOpenKeyExA passed in by a
// caller is not called, so the call goes to the stored original and is not counted twice.
template <typename F>
F Real(void* original, F) {
  return reinterpret_cast<F>(original);
}

// This and the replacements below must keep the exact signature and calling convention of the
// function they replace, since callers reach them through its import entry. Arguments and result
// pass through unchanged.
LONG WINAPI OpenKey(HKEY key, LPCSTR path, DWORD options, REGSAM access, PHKEY result) {
  Count("RegOpenKeyExA", path);
  return Real(g_open, &RegOpenKeyExA)(key, path, options, access, result);
}
LONG WINAPI CreateKey(HKEY key, LPCSTR path, DWORD reserved, LPSTR cls, DWORD options, REGSAM access,
                      LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  Count("RegCreateKeyExA", path);
  return Real(g_create, &RegCreateKeyExA)(key, path, reserved, cls, options, access, security, result, disposition);
}
LONG WINAPI QueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  Count("RegQueryValueExA", name);
  return Real(g_query, &RegQueryValueExA)(key, name, reserved, type, data, size);
}
LONG WINAPI SetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  Count("RegSetValueExA", name);
  return Real(g_set, &RegSetValueExA)(key, name, reserved, type, data, size);
}
LONG WINAPI FlushKey(HKEY key) {
  Count("RegFlushKey", nullptr);
  return Real(g_flush, &RegFlushKey)(key);
}
LONG WINAPI CloseKey(HKEY key) {
  Count("RegCloseKey", nullptr);
  return Real(g_close, &RegCloseKey)(key);
}
LONG WINAPI QueryInfoKey(HKEY key, LPSTR cls, LPDWORD clsLength, LPDWORD reserved, LPDWORD subkeys,
                         LPDWORD maxSubkey, LPDWORD maxClass, LPDWORD values, LPDWORD maxValueName,
                         LPDWORD maxValue, LPDWORD security, PFILETIME written) {
  Count("RegQueryInfoKeyA", nullptr);
  return Real(g_info, &RegQueryInfoKeyA)(key, cls, clsLength, reserved, subkeys, maxSubkey, maxClass, values,
                                         maxValueName, maxValue, security, written);
}
LONG WINAPI EnumKey(HKEY key, DWORD index, LPSTR name, LPDWORD length, LPDWORD reserved, LPSTR cls,
                    LPDWORD clsLength, PFILETIME written) {
  Count("RegEnumKeyExA", nullptr);
  return Real(g_enum, &RegEnumKeyExA)(key, index, name, length, reserved, cls, clsLength, written);
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number becomes 0, which lets the run go to its end.
  if (argc > 1) g_stopAt = std::strtoul(argv[1], nullptr, 10);
  // original points to the global that receives the real function, so the loop below can fill each
  // one by itself.
  struct Hook {
    const char* function;
    void* replacement;
    void** original;
  };
  const Hook hooks[] = {
      {"RegOpenKeyExA", reinterpret_cast<void*>(&OpenKey), &g_open},
      {"RegCreateKeyExA", reinterpret_cast<void*>(&CreateKey), &g_create},
      {"RegQueryValueExA", reinterpret_cast<void*>(&QueryValue), &g_query},
      {"RegSetValueExA", reinterpret_cast<void*>(&SetValue), &g_set},
      {"RegFlushKey", reinterpret_cast<void*>(&FlushKey), &g_flush},
      {"RegCloseKey", reinterpret_cast<void*>(&CloseKey), &g_close},
      {"RegQueryInfoKeyA", reinterpret_cast<void*>(&QueryInfoKey), &g_info},
      {"RegEnumKeyExA", reinterpret_cast<void*>(&EnumKey), &g_enum},
  };
  iat::Replacement* installed[sizeof hooks / sizeof hooks[0]] = {};
  for (size_t i = 0; i < sizeof hooks / sizeof hooks[0]; ++i) {
    // The replacement is in place as soon as it is constructed, but its stored original is set
    // only after the check. No registry call may happen in between, or it would go through a null
    // pointer.
    installed[i] = new iat::Replacement("ADVAPI32.dll", hooks[i].function, hooks[i].replacement);
    if (!installed[i]->installed()) {
      std::fprintf(stderr, "no import of %s\n", hooks[i].function);
      // Without this import the calls would go uncounted and the numbers would shift, so the
      // program ends before any migration starts.
      return 2;
    }
    *hooks[i].original = installed[i]->original();
  }

  // Constructed after the hooks are in place, so registry calls made by its constructor are
  // counted as well.
  CTranslatorApp app;
  app.InitInstance();

  // The hooks go before the log is printed, so the list ends with the last call made up to the
  // return of InitInstance.
  for (iat::Replacement* hook : installed) delete hook;
  std::fputs(g_log.c_str(), stdout);
  std::fflush(stdout);
  return 0;
}
