// Imports that the test programs' own code, GoogleTest, libstdc++ and the
// C runtime start-up would take from a DLL that NT 4.0 or 2000 lacks them
// in: each is this program's own import-table entry instead, which looks
// the function up at run time and, where a release lacks it, does the same
// with calls that every release has. Linked into every test program as an
// object, so these definitions come before the import libraries'.
//
//   OpenThread (KERNEL32 of 2000 and ME on): GoogleTest opens the current
//     thread for its per-thread results; a duplicate of the thread's own
//     handle serves on NT 4.0.
//   _fstat64 (msvcrt.dll of XP on): libstdc++'s file buffers ask it for a
//     file's size; _fstat of every msvcrt.dll gives the same below 2 GB.
//   _lock, _unlock (not among the Visual C++ 4 run time's exports): the C
//     runtime start-up's guard of its exit list; one critical section of
//     our own serves where msvcrt.dll has none.
//   IsDBCSLeadByteEx (not counted on for 95 to ME): the C runtime's
//     multibyte conversions; the code page's lead-byte ranges from
//     GetCPInfo give the same answer.
//   GetHandleInformation (NT only): the tests' check that a handle is open;
//     a duplicate of it answers that on 95 to ME, with no flags.
#include "old_releases.h"

#include "suitelib/owners.h"

namespace {

FARPROC Lookup(const char* dll, const char* name) {
  HMODULE module = GetModuleHandleA(dll);
  if (module == nullptr) module = LoadLibraryA(dll);
  return module == nullptr ? nullptr : GetProcAddress(module, name);
}

template <typename Function>
Function LookUp(const char* dll, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(Lookup(dll, name)));
}

}  // namespace

namespace suite_test {

BOOL IsDBCSLeadByteExWithoutIt(UINT codePage, BYTE byte) {
  CPINFO info{};
  if (!GetCPInfo(codePage, &info)) return FALSE;
  for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] != 0 || info.LeadByte[i + 1] != 0); i += 2) {
    if (byte >= info.LeadByte[i] && byte <= info.LeadByte[i + 1]) return TRUE;
  }
  return FALSE;
}

BOOL GetHandleInformationWithoutIt(HANDLE handle, LPDWORD flags) {
  suite::KernelHandle copy;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), copy.put(), 0, FALSE, DUPLICATE_SAME_ACCESS))
    return FALSE;
  if (flags != nullptr) *flags = 0;
  return TRUE;
}

HANDLE OpenThreadWithoutOpenThread(DWORD access, BOOL inherit, DWORD threadId) {
  if (threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  HANDLE thread = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, access, inherit, 0))
    return nullptr;
  return thread;
}

int Fstat64WithoutFstat64(int descriptor, struct _stat64* status) {
  using FstatFunction = int(__cdecl*)(int, struct _stat*);
  static const FstatFunction narrow = LookUp<FstatFunction>("msvcrt.dll", "_fstat");
  struct _stat small {};
  if (narrow == nullptr || narrow(descriptor, &small) != 0) return -1;
  *status = {};
  status->st_dev = small.st_dev;
  status->st_ino = small.st_ino;
  status->st_mode = small.st_mode;
  status->st_nlink = small.st_nlink;
  status->st_uid = small.st_uid;
  status->st_gid = small.st_gid;
  status->st_rdev = small.st_rdev;
  status->st_size = small.st_size;
  status->st_atime = small.st_atime;
  status->st_mtime = small.st_mtime;
  status->st_ctime = small.st_ctime;
  return 0;
}

}  // namespace suite_test

namespace {

HANDLE WINAPI OpenThreadOnEveryRelease(DWORD access, BOOL inherit, DWORD threadId) {
  using OpenThreadFunction = HANDLE(WINAPI*)(DWORD, BOOL, DWORD);
  static const OpenThreadFunction real = LookUp<OpenThreadFunction>("kernel32.dll", "OpenThread");
  if (real != nullptr) return real(access, inherit, threadId);
  return suite_test::OpenThreadWithoutOpenThread(access, inherit, threadId);
}

int __cdecl Fstat64OnEveryRelease(int descriptor, struct _stat64* status) {
  using Fstat64Function = int(__cdecl*)(int, struct _stat64*);
  static const Fstat64Function real = LookUp<Fstat64Function>("msvcrt.dll", "_fstat64");
  if (real != nullptr) return real(descriptor, status);
  return suite_test::Fstat64WithoutFstat64(descriptor, status);
}

BOOL WINAPI IsDBCSLeadByteExOnEveryRelease(UINT codePage, BYTE byte) {
  using Function = BOOL(WINAPI*)(UINT, BYTE);
  const Function real = (GetVersion() & 0x80000000u) != 0 ? nullptr : LookUp<Function>("kernel32.dll", "IsDBCSLeadByteEx");
  if (real != nullptr) return real(codePage, byte);
  return suite_test::IsDBCSLeadByteExWithoutIt(codePage, byte);
}

BOOL WINAPI GetHandleInformationOnEveryRelease(HANDLE handle, LPDWORD flags) {
  using Function = BOOL(WINAPI*)(HANDLE, LPDWORD);
  const Function real =
      (GetVersion() & 0x80000000u) != 0 ? nullptr : LookUp<Function>("kernel32.dll", "GetHandleInformation");
  if (real != nullptr) return real(handle, flags);
  return suite_test::GetHandleInformationWithoutIt(handle, flags);
}

using LockFunction = void(__cdecl*)(int);

// The C runtime takes its first lock while the program starts, on one
// thread; the look-up and the fallback's critical section are set up then.
CRITICAL_SECTION g_exitListLock;
bool g_exitListLockMade;
LockFunction g_realLock;
LockFunction g_realUnlock;
bool g_lockReady;

void PrepareLocks() {
  if (g_lockReady) return;
  g_realLock = LookUp<LockFunction>("msvcrt.dll", "_lock");
  g_realUnlock = LookUp<LockFunction>("msvcrt.dll", "_unlock");
  if (g_realLock == nullptr || g_realUnlock == nullptr) g_realLock = g_realUnlock = nullptr;
  g_lockReady = true;
}

CRITICAL_SECTION& ExitListLock() {
  if (!g_exitListLockMade) {
    InitializeCriticalSection(&g_exitListLock);
    g_exitListLockMade = true;
  }
  return g_exitListLock;
}

}  // namespace

namespace suite_test {

void LockWithoutLock(int) { EnterCriticalSection(&ExitListLock()); }

void UnlockWithoutUnlock(int) { LeaveCriticalSection(&ExitListLock()); }

}  // namespace suite_test

extern "C" {

void __cdecl SuiteLock(int number) __asm__("__lock");
void __cdecl SuiteUnlock(int number) __asm__("__unlock");

void __cdecl SuiteLock(int number) {
  PrepareLocks();
  if (g_realLock != nullptr) {
    g_realLock(number);
  } else {
    suite_test::LockWithoutLock(number);
  }
}

void __cdecl SuiteUnlock(int number) {
  PrepareLocks();
  if (g_realUnlock != nullptr) {
    g_realUnlock(number);
  } else {
    suite_test::UnlockWithoutUnlock(number);
  }
}

// The import-table entries themselves, under the names the callers' objects
// refer to.
void* g_openThreadEntry __asm__("__imp__OpenThread@12") = reinterpret_cast<void*>(&OpenThreadOnEveryRelease);
void* g_fstat64Entry __asm__("__imp___fstat64") = reinterpret_cast<void*>(&Fstat64OnEveryRelease);
void* g_lockEntry __asm__("__imp___lock") = reinterpret_cast<void*>(&SuiteLock);
void* g_unlockEntry __asm__("__imp___unlock") = reinterpret_cast<void*>(&SuiteUnlock);
void* g_isDbcsLeadByteExEntry __asm__("__imp__IsDBCSLeadByteEx@8") =
    reinterpret_cast<void*>(&IsDBCSLeadByteExOnEveryRelease);
void* g_getHandleInformationEntry __asm__("__imp__GetHandleInformation@8") =
    reinterpret_cast<void*>(&GetHandleInformationOnEveryRelease);

}  // extern "C"
