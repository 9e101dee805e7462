// A stand-in for the kernel's process-list functions, scripted by the test:
// the process list it answers, a snapshot that fails, and a record of the
// size field that each fetch was given and of the last snapshot handed out. Built in several forms that leave
// out one of the three functions (SUITE_FAKE_NO_SNAPSHOT, SUITE_FAKE_NO_FIRST,
// SUITE_FAKE_NO_NEXT).
#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

namespace {

PROCESSENTRY32 g_entries[16];
int g_count = 0;
int g_position = 0;
bool g_failSnapshot = false;
bool g_badSize = false;
HANDLE g_lastSnapshot = nullptr;

BOOL Fetch(PROCESSENTRY32* entry) {
  if (entry->dwSize != sizeof(PROCESSENTRY32)) g_badSize = true;
  if (g_position >= g_count) return FALSE;
  std::memcpy(entry, &g_entries[g_position++], sizeof *entry);
  return TRUE;
}

}  // namespace

extern "C" {

// Sets the list that the next snapshot holds; failSnapshot makes it fail.
__declspec(dllexport) void WINAPI FakeSetProcesses(const PROCESSENTRY32* entries, int count, BOOL failSnapshot) {
  g_count = count < 16 ? count : 16;
  std::memcpy(g_entries, entries, sizeof(PROCESSENTRY32) * static_cast<size_t>(g_count));
  g_failSnapshot = failSnapshot != FALSE;
  g_badSize = false;
  g_position = 0;
}

// Whether a fetch got a record whose size field was not 296.
__declspec(dllexport) BOOL WINAPI FakeSawBadSize() { return g_badSize; }

// The handle of the last snapshot made (null before the first).
__declspec(dllexport) HANDLE WINAPI FakeLastSnapshot() { return g_lastSnapshot; }

#ifndef SUITE_FAKE_NO_SNAPSHOT
__declspec(dllexport) HANDLE WINAPI CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
  if (g_failSnapshot || flags != TH32CS_SNAPPROCESS || processId != 0) return INVALID_HANDLE_VALUE;
  g_position = 0;
  // A real kernel handle, so that the caller's CloseHandle works on it.
  g_lastSnapshot = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return g_lastSnapshot;
}
#endif

#ifndef SUITE_FAKE_NO_FIRST
__declspec(dllexport) BOOL WINAPI Process32First(HANDLE, PROCESSENTRY32* entry) {
  g_position = 0;
  return Fetch(entry);
}
#endif

#ifndef SUITE_FAKE_NO_NEXT
__declspec(dllexport) BOOL WINAPI Process32Next(HANDLE, PROCESSENTRY32* entry) { return Fetch(entry); }
#endif

}  // extern "C"
