// The kit's own test: it waits for the runner's one message box (by its
// title), prints the box's text, presses its OK button, and then watches
// for a second box. Under Wine a message box waits for somebody as on a
// real machine; this is that somebody.
//
//   message_box_closer.exe TITLE WAIT_MS
//
// Prints "box: TEXT" for the box; exit code 0 when one box came and went,
// 1 when a second one came (or the first did not go), 2 when none came
// within WAIT_MS.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The dialog class's top-level window of that title, or null.
HWND FindBox(const char* title) { return FindWindowA("#32770", title); }

HWND WaitForBox(const char* title, DWORD waitMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND box = FindBox(title)) return box;
    if (GetTickCount() - start >= waitMs) return nullptr;
    Sleep(100);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: message_box_closer TITLE WAIT_MS\n");
    return 3;
  }
  const char* title = argv[1];
  HWND box = WaitForBox(title, static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  if (box == nullptr) {
    std::printf("no box titled \"%s\"\n", title);
    return 2;
  }
  // A message box's text is the static control of id 0xFFFF.
  char text[2048] = "";
  GetWindowTextA(GetDlgItem(box, 0xFFFF), text, sizeof text);
  std::printf("box: %s\n", text);
  std::fflush(stdout);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  // On a loaded machine the box may take its time to go.
  for (int i = 0; i < 600 && IsWindow(box); ++i) Sleep(100);
  if (IsWindow(box)) {
    std::printf("the box is still there a minute after its OK\n");
    return 1;
  }
  // Once is the rule: no second box in the next seconds.
  if (WaitForBox(title, 3000) != nullptr) {
    std::printf("a second box\n");
    return 1;
  }
  return 0;
}
