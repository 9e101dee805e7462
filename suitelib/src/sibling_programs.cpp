// Suite program control: notes which of the suite's sibling programs run,
// closes them and the update program through their windows, and starts the
// noted ones again from the suite's folders.
#include "suitelib/sibling_programs.h"

#include <windows.h>

#include "suitelib/files.h"

int RunningSiblings[RUNNING_FLAG_COUNT] = {};

namespace {

struct Sibling {
  const char* windowClass;
  const char* programFile;
  PathCode folder;
};

constexpr Sibling kSiblings[SIBLING_COUNT] = {
    {"Zentaro Tray Dock", "ZK2K.EXE", SystemDir},  {"Palvex Clock", "ZKCLOCK.EXE", SuiteDir},
    {"PalvexMM", "PALVEXMM.EXE", SuiteDir},         {"Palvex Game", "ZKGAME.EXE", SuiteDir},
    {"Palvex Screen Test", "ZKSCRTST.EXE", SuiteDir}, {"Burnrom", "ZKBURNER.EXE", SuiteDir},
};

constexpr char kTemberUpdateClass[] = "ZKTemberUpdate";

// Pause between the update program's messages.
constexpr DWORD kTemberPauseMs = 200;
constexpr int kTemberPasses = 10;

HWND FindProgramWindow(const char* windowClass) { return FindWindowA(windowClass, nullptr); }

// Sends a message without parameters and waits until the window has handled
// it, but no longer than the bound, and not at all when it is hung.
void SendBounded(HWND window, UINT message) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(window, message, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, SIBLING_MESSAGE_TIMEOUT_MS, &result);
}

}  // namespace

int NoteRunningSiblings() {
  for (int i = 0; i < SIBLING_COUNT; ++i) RunningSiblings[i] = FindProgramWindow(kSiblings[i].windowClass) ? 1 : 0;
  RunningSiblings[TEMBER_UPDATE_FLAG] = FindProgramWindow(kTemberUpdateClass) ? 1 : 0;
  return 1;
}

int CloseSiblings() {
  for (const Sibling& sibling : kSiblings) {
    HWND window = FindProgramWindow(sibling.windowClass);
    if (!window) continue;
    SendBounded(window, WM_CLOSE);
    SendBounded(window, WM_DESTROY);
  }
  return 1;
}

int CloseTemberUpdate() {
  // Both pauses are made whether or not the window was there, so the call
  // always lasts about four seconds.
  for (int pass = 0; pass < kTemberPasses; ++pass) {
    HWND window = FindProgramWindow(kTemberUpdateClass);
    if (window) SendBounded(window, WM_CLOSE);
    Sleep(kTemberPauseMs);
    if (window) SendBounded(window, WM_DESTROY);
    Sleep(kTemberPauseMs);
  }
  return 1;
}

int RestartSiblings() {
  for (int i = 0; i < SIBLING_COUNT; ++i) {
    if (RunningSiblings[i] != 0) StartInFolder(kSiblings[i].folder, kSiblings[i].programFile);
  }
  return 1;
}
