// Control of the suite's six sibling programs and its update program, each
// recognised by the window class of its main window: note which run, close
// them through their windows, start the noted ones again. Messages are sent
// with a bounded wait, so a hung program cannot hang the caller.
#pragma once

enum : int {
  SIBLING_COUNT = 6,          // rows of the sibling table
  RUNNING_FLAG_COUNT = 7,     // the six siblings, then the update program
  TEMBER_UPDATE_FLAG = 6,     // index of the update program's flag
};

// Longest wait, in milliseconds, for a program's window to handle one message.
enum : unsigned { SIBLING_MESSAGE_TIMEOUT_MS = 3000 };

// Whether each program had a window at the last NoteRunningSiblings, in
// table order: "Zentaro Tray Dock", "Palvex Clock", "PalvexMM",
// "Palvex Game", "Palvex Screen Test", "Burnrom", then "ZKTemberUpdate".
// All 0 until the first note.
extern int RunningSiblings[RUNNING_FLAG_COUNT];

// Sets all seven flags from whether a window of each class exists. 1.
int NoteRunningSiblings();
// Sends WM_CLOSE, then WM_DESTROY, to the window of each running sibling
// (not the update program). 1.
int CloseSiblings();
// Ten passes over about four seconds: WM_CLOSE to the update program's
// window, 200 ms, WM_DESTROY to it, 200 ms. 1.
int CloseTemberUpdate();
// Starts each sibling whose flag is set from its folder: ZK2K.EXE from the
// system directory, the others from the suite folder. Start results are
// ignored and the flags stay. 1.
int RestartSiblings();
