// The wide-character functions of Windows 95, 98 and ME, under Wine: see
// wide_stubs.h. Each stub takes the arguments of the function it stands
// in for (the callee removes them) and answers as the system's stub does:
// null, FALSE or INVALID_HANDLE_VALUE with ERROR_CALL_NOT_IMPLEMENTED as the
// last error, and the registry's functions that status itself.
#include "wide_stubs.h"

#include <windows.h>

#include <cstring>

#include "iat_hook.h"
#include "rig.h"

namespace {

// The wide functions that Windows 95 implements, and the two that 98 (and
// ME) add, as Microsoft's article on Unicode in Windows 95 and 98 lists
// them (Knowledge Base 210341).
const char* const kImplementedOn95[] = {
    "EnumResourceLanguagesW", "EnumResourceNamesW", "EnumResourceTypesW", "ExtTextOutW",  "FindResourceW",
    "FindResourceExW",        "GetCharWidthW",      "GetCommandLineW",    "GetTextExtentPoint32W",
    "GetTextExtentPointW",    "lstrlenW",           "MessageBoxExW",      "MessageBoxW",  "TextOutW",
};
const char* const kImplementedFrom98[] = {"lstrcatW", "lstrcpyW"};

enum class Answer { kZero, kInvalidHandle, kStatus };

template <typename Function, Answer answer>
struct Stub;

template <typename Result, typename... Arguments, Answer answer>
struct Stub<Result WINAPI(Arguments...), answer> {
  static Result WINAPI Fail(Arguments...) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    if constexpr (answer == Answer::kStatus) {
      return static_cast<Result>(ERROR_CALL_NOT_IMPLEMENTED);
    } else if constexpr (answer == Answer::kInvalidHandle) {
      return INVALID_HANDLE_VALUE;
    } else {
      return Result();
    }
  }
};

struct Stand {
  const char* name;
  void* stub;
};

#define SUITE_STUB(function, answer) \
  { #function, reinterpret_cast<void*>(&Stub<decltype(function), Answer::answer>::Fail) }

// The wide functions that the test programs, their runtime or their helpers
// might reach, each with the answer of the 95 family's stub. A wide import
// beyond these (which the kit's import check already refuses) ends the
// program at its start, naming it, since its stub's arguments are unknown.
const Stand kStands[] = {
    SUITE_STUB(GetModuleHandleW, kZero),       SUITE_STUB(LoadLibraryW, kZero),
    SUITE_STUB(LoadLibraryExW, kZero),         SUITE_STUB(CreateSemaphoreW, kZero),
    SUITE_STUB(CreateMutexW, kZero),           SUITE_STUB(OpenMutexW, kZero),
    SUITE_STUB(CreateEventW, kZero),           SUITE_STUB(CreateFileW, kInvalidHandle),
    SUITE_STUB(DeleteFileW, kZero),            SUITE_STUB(GetFileAttributesW, kZero),
    SUITE_STUB(FindFirstFileW, kInvalidHandle), SUITE_STUB(CreateDirectoryW, kZero),
    SUITE_STUB(RemoveDirectoryW, kZero),       SUITE_STUB(MoveFileW, kZero),
    SUITE_STUB(CopyFileW, kZero),              SUITE_STUB(GetModuleFileNameW, kZero),
    SUITE_STUB(GetTempPathW, kZero),           SUITE_STUB(GetSystemDirectoryW, kZero),
    SUITE_STUB(GetWindowsDirectoryW, kZero),   SUITE_STUB(GetEnvironmentVariableW, kZero),
    SUITE_STUB(SetEnvironmentVariableW, kZero), SUITE_STUB(OutputDebugStringW, kZero),
    SUITE_STUB(RegOpenKeyExW, kStatus),        SUITE_STUB(RegCreateKeyExW, kStatus),
    SUITE_STUB(RegDeleteKeyW, kStatus),        SUITE_STUB(RegEnumKeyExW, kStatus),
    SUITE_STUB(RegQueryValueExW, kStatus),     SUITE_STUB(RegSetValueExW, kStatus),
    SUITE_STUB(RegDeleteValueW, kStatus),      SUITE_STUB(RegEnumValueW, kStatus),
    SUITE_STUB(FindWindowW, kZero),            SUITE_STUB(GetWindowTextW, kZero),
};

#undef SUITE_STUB

bool IsWide(const char* function) {
  const size_t length = std::strlen(function);
  return length > 1 && function[length - 1] == 'W';
}

bool NinetyFive() {
  const DWORD version = GetVersion();
  return LOBYTE(LOWORD(version)) == 4 && HIBYTE(LOWORD(version)) == 0;
}

void* StubFor(const char* function) {
  for (const Stand& stand : kStands) {
    if (std::strcmp(stand.name, function) == 0) return stand.stub;
  }
  return nullptr;
}

bool g_inForce = false;
bool g_ninetyFive = false;
FARPROC(WINAPI* g_realGetProcAddress)(HMODULE, LPCSTR) = nullptr;

// A name (not an ordinal) of a wide function the release only stubs gets
// the stub, or nothing where none stands for it.
FARPROC WINAPI GetProcAddressOn95Family(HMODULE module, LPCSTR name) {
  const bool byName = (reinterpret_cast<ULONG_PTR>(name) >> 16) != 0;
  if (byName && IsWide(name) && !suite_test::WideImplementedOn95Family(name, g_ninetyFive)) {
    void* stub = StubFor(name);
    if (stub == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(stub);
  }
  return g_realGetProcAddress(module, name);
}

void ReplaceImport(const char* dll, const char* function, void** slot, void*) {
  if (std::strcmp(function, "GetProcAddress") == 0 && lstrcmpiA(dll, "kernel32.dll") == 0) {
    g_realGetProcAddress = reinterpret_cast<FARPROC(WINAPI*)(HMODULE, LPCSTR)>(*slot);
    iat::Store(slot, reinterpret_cast<void*>(&GetProcAddressOn95Family));
    return;
  }
  const suite_test::WideImport done = suite_test::StubWideImport(function, slot, g_ninetyFive);
  if (done != suite_test::WideImport::kNoStub) return;
  if (lstrlenA(dll) + lstrlenA(function) < 150) {
    char line[300] = "this test program imports ";
    lstrcatA(line, dll);
    lstrcatA(line, " ");
    lstrcatA(line, function);
    lstrcatA(line, ", a wide function that this release only stubs, and has no stub for it\r\n");
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, lstrlenA(line), &written, nullptr);
  }
  ExitProcess(3);
}

struct InstallStubs {
  InstallStubs() {
    if ((GetVersion() & 0x80000000u) == 0 || !rig::OnWine()) return;
    g_ninetyFive = NinetyFive();
    iat::ForEachImport(ReplaceImport, nullptr);
    g_inForce = true;
  }
};

// Before every other constructor of the program.
InstallStubs g_installStubs __attribute__((init_priority(101)));

}  // namespace

namespace suite_test {

bool WideStubsInForce() { return g_inForce; }

WideImport StubWideImport(const char* function, void** slot, bool ninetyFive) {
  if (!IsWide(function) || WideImplementedOn95Family(function, ninetyFive)) return WideImport::kKept;
  void* stub = StubFor(function);
  if (stub == nullptr) return WideImport::kNoStub;
  iat::Store(slot, stub);
  return WideImport::kStubbed;
}

bool WideImplementedOn95Family(const char* function, bool ninetyFive) {
  for (const char* name : kImplementedOn95) {
    if (std::strcmp(name, function) == 0) return true;
  }
  if (ninetyFive) return false;
  for (const char* name : kImplementedFrom98) {
    if (std::strcmp(name, function) == 0) return true;
  }
  return false;
}

}  // namespace suite_test
