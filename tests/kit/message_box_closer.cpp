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

// The box's text: its static control of id 0xFFFF; empty while the box is
// still being made.
void TextOf(HWND box, char* text, int size) {
  text[0] = '\0';
  if (HWND label = GetDlgItem(box, 0xFFFF)) GetWindowTextA(label, text, size);
}

// The box once it is whole: the window is made before its controls and is
// shown only after them, which on a slow machine (qemu) can be seconds.
HWND WaitForBox(const char* title, DWORD waitMs, char* text, int size) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND box = FindBox(title);
    if (box != nullptr) {
      TextOf(box, text, size);
      if (IsWindowVisible(box) && text[0] != '\0') return box;
    }
    if (GetTickCount() - start >= waitMs) return box;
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
  char text[2048] = "";
  HWND box = WaitForBox(title, static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)), text, sizeof text);
  if (box == nullptr) {
    std::printf("no box titled \"%s\"\n", title);
    return 2;
  }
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
  char again[2048];
  if (WaitForBox(title, 3000, again, sizeof again) != nullptr) {
    std::printf("a second box\n");
    return 1;
  }
  return 0;
}
