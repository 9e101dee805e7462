// What the test programs' own import entries (old_releases.cpp) do where
// the release lacks the function, for the test of those answers
// (tests/kit/old_releases_test.cpp); the entries themselves call the
// release's function where it has one.
#pragma once

#include <windows.h>

#include <sys/stat.h>

namespace suite_test {

// OpenThread without KERNEL32's (NT 4.0): a duplicate of the current
// thread's own handle with that access; any other thread gives null with
// ERROR_CALL_NOT_IMPLEMENTED.
HANDLE OpenThreadWithoutOpenThread(DWORD access, BOOL inherit, DWORD threadId);

// IsDBCSLeadByteEx from the code page's lead-byte ranges (GetCPInfo), as
// on 95 to ME.
BOOL IsDBCSLeadByteExWithoutIt(UINT codePage, BYTE byte);
// GetHandleInformation without KERNEL32's (95 to ME): TRUE with no flags
// for a handle of this process that is open, FALSE otherwise.
BOOL GetHandleInformationWithoutIt(HANDLE handle, LPDWORD flags);

// _fstat64 without msvcrt.dll's (before XP): msvcrt.dll's _fstat, widened.
int Fstat64WithoutFstat64(int descriptor, struct _stat64* status);

// _lock and _unlock without msvcrt.dll's (the Visual C++ 4 run time): one
// critical section of the program's own for every lock number, made at the
// first use, which is the C runtime's start-up on one thread.
void LockWithoutLock(int number);
void UnlockWithoutUnlock(int number);

}  // namespace suite_test
