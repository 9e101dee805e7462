// The wide-character functions that the test programs would import but that
// Windows 95, 98 and ME only stub (they fail with ERROR_CALL_NOT_IMPLEMENTED):
// each is this program's own import-table entry instead. On NT it calls the
// system's wide function, looked up at run time; on the 95 family it turns
// the texts into the ANSI code page and calls the ANSI form, which every
// release has. Linked into every test program as an object, so these
// definitions come before the import libraries'.
//
//   GetModuleHandleW, LoadLibraryW, CreateSemaphoreW: the C++ runtime and
//     its thread support (module look-ups, its locks).
//   RegOpenKeyExW, RegEnumKeyExW, RegDeleteKeyW, RegCreateKeyExW,
//     RegQueryValueExW: the tests' registry helpers, which take names of any
//     characters on NT.
//   CreateFileW, DeleteFileW: the tests of paths beyond the ANSI calls.
//
// A name that the ANSI code page cannot hold names nothing on the 95 family:
// the entry fails with ERROR_INVALID_NAME rather than reach another key or
// file through the code page's default character. No entry uses the heap
// for names or runs a constructor: the C runtime's start-up calls some of
// them before there is either.
#include "wide_entries.h"

#include "suitelib/owners.h"

namespace {

bool NinetyFiveFamily() { return (GetVersion() & 0x80000000u) != 0; }

// The system's own function, looked up on every call (no guarded statics:
// the guard itself may take a semaphore through these entries).
template <typename Function>
Function System(const char* dll, const char* name) {
  HMODULE module = GetModuleHandleA(dll);
  if (module == nullptr) module = LoadLibraryA(dll);
  return reinterpret_cast<Function>(reinterpret_cast<void*>(module ? GetProcAddress(module, name) : nullptr));
}

// A name turned into the ANSI code page in a buffer of its own; null stays
// null. status() is ERROR_SUCCESS, or why the name has no ANSI form.
class Narrow {
 public:
  explicit Narrow(LPCWSTR wide) {
    if (wide == nullptr) return;
    BOOL defaulted = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, text_, sizeof text_, nullptr, &defaulted);
    if (length <= 0) {
      status_ = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME;
    } else if (defaulted) {
      status_ = ERROR_INVALID_NAME;
    } else {
      pointer_ = text_;
    }
  }
  Narrow(const Narrow&) = delete;
  Narrow& operator=(const Narrow&) = delete;

  LONG status() const { return status_; }
  LPCSTR get() const { return pointer_; }

 private:
  char text_[1024];
  LPCSTR pointer_ = nullptr;
  LONG status_ = ERROR_SUCCESS;
};

}  // namespace

namespace suite_test {

LONG WidenInto(LPCSTR text, int bytes, LPWSTR wide, DWORD* characters) {
  const int needed = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
  if (needed <= 0 && bytes != 0) return ERROR_INVALID_NAME;
  if (static_cast<DWORD>(needed) > *characters) {
    *characters = static_cast<DWORD>(needed);
    return ERROR_MORE_DATA;
  }
  if (needed > 0) MultiByteToWideChar(CP_ACP, 0, text, bytes, wide, needed);
  *characters = static_cast<DWORD>(needed);
  return ERROR_SUCCESS;
}

HMODULE GetModuleHandleWithoutWide(LPCWSTR name) {
  const Narrow narrow(name);
  if (narrow.status() != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(narrow.status()));
    return nullptr;
  }
  return GetModuleHandleA(narrow.get());
}

HMODULE LoadLibraryWithoutWide(LPCWSTR name) {
  const Narrow narrow(name);
  if (narrow.status() != ERROR_SUCCESS || narrow.get() == nullptr) {
    SetLastError(narrow.status() != ERROR_SUCCESS ? static_cast<DWORD>(narrow.status()) : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryA(narrow.get());
}

HANDLE CreateSemaphoreWithoutWide(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum, LPCWSTR name) {
  const Narrow narrow(name);
  if (narrow.status() != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(narrow.status()));
    return nullptr;
  }
  return CreateSemaphoreA(security, initial, maximum, narrow.get());
}

HANDLE CreateFileWithoutWide(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE templateFile) {
  const Narrow narrow(path);
  if (narrow.status() != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(narrow.status()));
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileA(narrow.get(), access, share, security, disposition, flags, templateFile);
}

BOOL DeleteFileWithoutWide(LPCWSTR path) {
  const Narrow narrow(path);
  if (narrow.status() != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(narrow.status()));
    return FALSE;
  }
  return DeleteFileA(narrow.get());
}

LONG RegOpenKeyExWithoutWide(HKEY root, LPCWSTR name, DWORD options, REGSAM access, PHKEY key) {
  const Narrow narrow(name);
  if (narrow.status() != ERROR_SUCCESS) return narrow.status();
  return RegOpenKeyExA(root, narrow.get(), options, access, key);
}

LONG RegCreateKeyExWithoutWide(HKEY root, LPCWSTR name, DWORD reserved, LPWSTR keyClass, DWORD options,
                               REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition) {
  const Narrow narrow(name);
  const Narrow narrowClass(keyClass);
  if (narrow.status() != ERROR_SUCCESS) return narrow.status();
  if (narrowClass.status() != ERROR_SUCCESS) return narrowClass.status();
  return RegCreateKeyExA(root, narrow.get(), reserved, const_cast<LPSTR>(narrowClass.get()), options, access,
                         security, key, disposition);
}

LONG RegDeleteKeyWithoutWide(HKEY root, LPCWSTR name) {
  const Narrow narrow(name);
  if (narrow.status() != ERROR_SUCCESS) return narrow.status();
  return RegDeleteKeyA(root, narrow.get());
}

LONG RegEnumKeyExWithoutWide(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                             LPWSTR keyClass, LPDWORD classLength, PFILETIME written) {
  if (name == nullptr || nameLength == nullptr) return ERROR_INVALID_PARAMETER;
  // A key name is at most 255 characters; in a double-byte code page that
  // is at most twice as many bytes.
  char narrowName[512];
  DWORD narrowLength = sizeof narrowName;
  char narrowClass[512];
  DWORD narrowClassLength = sizeof narrowClass;
  const bool wantsClass = keyClass != nullptr && classLength != nullptr;
  const LONG status = RegEnumKeyExA(key, index, narrowName, &narrowLength, reserved, wantsClass ? narrowClass : nullptr,
                                    wantsClass ? &narrowClassLength : nullptr, written);
  if (status != ERROR_SUCCESS) return status;
  // The lengths count characters without the NUL, which the buffer holds.
  DWORD room = *nameLength;
  LONG widened = WidenInto(narrowName, static_cast<int>(narrowLength) + 1, name, &room);
  *nameLength = room - 1;
  if (widened != ERROR_SUCCESS) return widened;
  if (wantsClass) {
    room = *classLength;
    widened = WidenInto(narrowClass, static_cast<int>(narrowClassLength) + 1, keyClass, &room);
    *classLength = room - 1;
  }
  return widened;
}

LONG RegQueryValueExWithoutWide(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  const Narrow narrow(name);
  if (narrow.status() != ERROR_SUCCESS) return narrow.status();
  DWORD storedType = 0;
  DWORD stored = 0;
  LONG status = RegQueryValueExA(key, narrow.get(), reserved, &storedType, nullptr, &stored);
  if (status != ERROR_SUCCESS) return status;
  if (type != nullptr) *type = storedType;
  const bool text = storedType == REG_SZ || storedType == REG_EXPAND_SZ || storedType == REG_MULTI_SZ;
  if (!text) return RegQueryValueExA(key, narrow.get(), reserved, nullptr, data, size);
  if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  // Texts: the ANSI data read whole, then widened into the caller's bytes.
  const suite::HeapArray<char> block = suite::AllocateHeapArray<char>(static_cast<size_t>(stored) + 1);
  char* const bytes = block.get();
  if (bytes == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  status = RegQueryValueExA(key, narrow.get(), reserved, nullptr, reinterpret_cast<BYTE*>(bytes), &stored);
  if (status == ERROR_SUCCESS) {
    DWORD characters = data == nullptr ? 0 : *size / sizeof(WCHAR);
    status = WidenInto(bytes, static_cast<int>(stored), reinterpret_cast<LPWSTR>(data), &characters);
    if (status == ERROR_MORE_DATA && data == nullptr) status = ERROR_SUCCESS;
    if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) *size = characters * sizeof(WCHAR);
  }
  return status;
}

}  // namespace suite_test

namespace {

using namespace suite_test;

HMODULE WINAPI GetModuleHandleOnEveryRelease(LPCWSTR name) {
  if (NinetyFiveFamily()) return GetModuleHandleWithoutWide(name);
  return System<decltype(&GetModuleHandleW)>("kernel32.dll", "GetModuleHandleW")(name);
}

HMODULE WINAPI LoadLibraryOnEveryRelease(LPCWSTR name) {
  if (NinetyFiveFamily()) return LoadLibraryWithoutWide(name);
  return System<decltype(&LoadLibraryW)>("kernel32.dll", "LoadLibraryW")(name);
}

HANDLE WINAPI CreateSemaphoreOnEveryRelease(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum,
                                            LPCWSTR name) {
  if (NinetyFiveFamily()) return CreateSemaphoreWithoutWide(security, initial, maximum, name);
  return System<decltype(&CreateSemaphoreW)>("kernel32.dll", "CreateSemaphoreW")(security, initial, maximum, name);
}

HANDLE WINAPI CreateFileOnEveryRelease(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                       DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (NinetyFiveFamily()) return CreateFileWithoutWide(path, access, share, security, disposition, flags, templateFile);
  return System<decltype(&CreateFileW)>("kernel32.dll", "CreateFileW")(path, access, share, security, disposition,
                                                                        flags, templateFile);
}

BOOL WINAPI DeleteFileOnEveryRelease(LPCWSTR path) {
  if (NinetyFiveFamily()) return DeleteFileWithoutWide(path);
  return System<decltype(&DeleteFileW)>("kernel32.dll", "DeleteFileW")(path);
}

LONG WINAPI RegOpenKeyExOnEveryRelease(HKEY root, LPCWSTR name, DWORD options, REGSAM access, PHKEY key) {
  if (NinetyFiveFamily()) return RegOpenKeyExWithoutWide(root, name, options, access, key);
  return System<decltype(&RegOpenKeyExW)>("advapi32.dll", "RegOpenKeyExW")(root, name, options, access, key);
}

LONG WINAPI RegCreateKeyExOnEveryRelease(HKEY root, LPCWSTR name, DWORD reserved, LPWSTR keyClass, DWORD options,
                                         REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key,
                                         LPDWORD disposition) {
  if (NinetyFiveFamily())
    return RegCreateKeyExWithoutWide(root, name, reserved, keyClass, options, access, security, key, disposition);
  return System<decltype(&RegCreateKeyExW)>("advapi32.dll", "RegCreateKeyExW")(root, name, reserved, keyClass, options,
                                                                                access, security, key, disposition);
}

LONG WINAPI RegDeleteKeyOnEveryRelease(HKEY root, LPCWSTR name) {
  if (NinetyFiveFamily()) return RegDeleteKeyWithoutWide(root, name);
  return System<decltype(&RegDeleteKeyW)>("advapi32.dll", "RegDeleteKeyW")(root, name);
}

LONG WINAPI RegEnumKeyExOnEveryRelease(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                                       LPWSTR keyClass, LPDWORD classLength, PFILETIME written) {
  if (NinetyFiveFamily())
    return RegEnumKeyExWithoutWide(key, index, name, nameLength, reserved, keyClass, classLength, written);
  return System<decltype(&RegEnumKeyExW)>("advapi32.dll", "RegEnumKeyExW")(key, index, name, nameLength, reserved,
                                                                            keyClass, classLength, written);
}

LONG WINAPI RegQueryValueExOnEveryRelease(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                          LPDWORD size) {
  if (NinetyFiveFamily()) return RegQueryValueExWithoutWide(key, name, reserved, type, data, size);
  return System<decltype(&RegQueryValueExW)>("advapi32.dll", "RegQueryValueExW")(key, name, reserved, type, data,
                                                                                  size);
}

}  // namespace

// The import-table entries themselves, under the names the callers' objects
// refer to.
extern "C" {
void* g_getModuleHandleWEntry __asm__("__imp__GetModuleHandleW@4") =
    reinterpret_cast<void*>(&GetModuleHandleOnEveryRelease);
void* g_loadLibraryWEntry __asm__("__imp__LoadLibraryW@4") = reinterpret_cast<void*>(&LoadLibraryOnEveryRelease);
void* g_createSemaphoreWEntry __asm__("__imp__CreateSemaphoreW@16") =
    reinterpret_cast<void*>(&CreateSemaphoreOnEveryRelease);
void* g_createFileWEntry __asm__("__imp__CreateFileW@28") = reinterpret_cast<void*>(&CreateFileOnEveryRelease);
void* g_deleteFileWEntry __asm__("__imp__DeleteFileW@4") = reinterpret_cast<void*>(&DeleteFileOnEveryRelease);
void* g_regOpenKeyExWEntry __asm__("__imp__RegOpenKeyExW@20") = reinterpret_cast<void*>(&RegOpenKeyExOnEveryRelease);
void* g_regCreateKeyExWEntry __asm__("__imp__RegCreateKeyExW@36") =
    reinterpret_cast<void*>(&RegCreateKeyExOnEveryRelease);
void* g_regDeleteKeyWEntry __asm__("__imp__RegDeleteKeyW@8") = reinterpret_cast<void*>(&RegDeleteKeyOnEveryRelease);
void* g_regEnumKeyExWEntry __asm__("__imp__RegEnumKeyExW@32") = reinterpret_cast<void*>(&RegEnumKeyExOnEveryRelease);
void* g_regQueryValueExWEntry __asm__("__imp__RegQueryValueExW@24") =
    reinterpret_cast<void*>(&RegQueryValueExOnEveryRelease);
}  // extern "C"
