// The single-instance rule that follows the mutex's creation.
#pragma once

#include <windows.h>

// The name of the mutex that lets only one copy run.
constexpr char kInstanceMutexName[] = "ZKDeleteTemp";

// After CreateMutexA: whether another copy created the mutex between our
// open test and our creation (it then owns the shell's fate, and we end).
inline bool AnotherCopyCreatedMutex(DWORD errorAfterCreate) { return errorAfterCreate == ERROR_ALREADY_EXISTS; }
