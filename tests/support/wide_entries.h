// What the test programs' own wide-character entries (wide_entries.cpp) do
// on Windows 95, 98 and ME, whose wide functions are stubs: the same call
// through the ANSI form, for the test of those answers
// (tests/kit/old_releases_test.cpp). On NT the entries call the system's
// wide function.
#pragma once

#include <windows.h>

namespace suite_test {

HMODULE GetModuleHandleWithoutWide(LPCWSTR name);
HMODULE LoadLibraryWithoutWide(LPCWSTR name);
HANDLE CreateSemaphoreWithoutWide(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum, LPCWSTR name);
HANDLE CreateFileWithoutWide(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL DeleteFileWithoutWide(LPCWSTR path);
LONG RegOpenKeyExWithoutWide(HKEY root, LPCWSTR name, DWORD options, REGSAM access, PHKEY key);
LONG RegCreateKeyExWithoutWide(HKEY root, LPCWSTR name, DWORD reserved, LPWSTR keyClass, DWORD options,
                               REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition);
LONG RegDeleteKeyWithoutWide(HKEY root, LPCWSTR name);
LONG RegEnumKeyExWithoutWide(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                             LPWSTR keyClass, LPDWORD classLength, PFILETIME written);
LONG RegQueryValueExWithoutWide(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);

// bytes of ANSI text (-1: up to and with its NUL) widened into wide, which
// holds *characters; *characters is then the characters written, or, with
// ERROR_MORE_DATA, the characters needed.
LONG WidenInto(LPCSTR text, int bytes, LPWSTR wide, DWORD* characters);

}  // namespace suite_test
