// Window and text helpers for the suite's dialogs: icon, combo-box driven
// enabling, hit test, diagnostic message box, tooltip, web/document opener
// and the image-with-caption painter.
#include "suitelib/window_helpers.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstddef>
#include <cstring>

#include "suitelib/module.h"
#include "suitelib/owners.h"
#include "suitelib/probes.h"
#include "suitelib/window_helpers_rules.h"

#ifndef SUITE_MAKER_WEB_ADDRESS
#error "SUITE_MAKER_WEB_ADDRESS is set by the build"
#endif

// The macro must expand to a string literal, because it initialises a character array.
// OpenWebOrDocument hands this text to the shell as its target.
const char MakerWebAddress[] = SUITE_MAKER_WEB_ADDRESS;

namespace {

// The tool record's size up to and including its application value: the
// form that every comctl32 release accepts.
constexpr UINT kToolInfoSize = 44;
// The sum holds only with 4-byte handles and pointers: 4 + 4 + 4 + 4 + 16 + 4 + 4 + 4 = 44. A
// build with wider pointers stops here instead of sending the tooltip a wrong cbSize.
static_assert(offsetof(TOOLINFOA, lParam) + sizeof(LPARAM) == kToolInfoSize, "TOOLINFOA layout");
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8, "INITCOMMONCONTROLSEX of comctl32 4.70");

// InitCommonControlsEx is missing from Windows 95 without an updated
// comctl32, so it is looked up; the older InitCommonControls registers the
// same window classes there.
void InitToolTipControls() {
  const auto initEx =
      suite::LookUp<decltype(&::InitCommonControlsEx)>(GetModuleHandleA("COMCTL32.DLL"), "InitCommonControlsEx");
  if (initEx) {
    INITCOMMONCONTROLSEX init;
    init.dwSize = sizeof init;
    init.dwICC = ICC_WIN95_CLASSES;
    initEx(&init);
  } else {
    InitCommonControls();
  }
}

// The control's window rectangle moved to the dialog's client coordinates.
bool ControlRectInDialog(HWND dialog, HWND control, RECT* rect) {
  RECT screen;
  if (!GetWindowRect(control, &screen)) return false;
  // Only the corner is converted; width and height are carried over from the screen rectangle.
  // With the client origin at screen (100, 80), a control at (150, 120)-(250, 150) becomes (50,
  // 40)-(150, 70).
  POINT topLeft = {screen.left, screen.top};
  ScreenToClient(dialog, &topLeft);
  rect->left = topLeft.x;
  rect->top = topLeft.y;
  rect->right = topLeft.x + (screen.right - screen.left);
  rect->bottom = topLeft.y + (screen.bottom - screen.top);
  return true;
}

// Returns ShellExecute's pseudo-handle as a number: above 32 means the target was opened, 32 or
// less is an error code.
int ShellOpen(HWND owner, const char* target) {
  HINSTANCE result = ShellExecuteA(owner, "open", target, nullptr, nullptr, SW_SHOW);
  return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

}  // namespace

// The icon is loaded without LR_SHARED, so the caller owns it and must destroy it. Null when the
// resource is missing.
HICON LoadSmallIcon(WORD iconId) {
  return static_cast<HICON>(LoadImageA(ModuleInstance, MAKEINTRESOURCEA(iconId), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
}

int EnableByComboCount(HWND dialog, int comboId, int controlId) {
  // CB_ERR is -1 and so would pass a plain non-zero test; it is excluded below, so that a failed
  // query disables the control just as an empty list does.
  const LRESULT count = SendDlgItemMessageA(dialog, comboId, CB_GETCOUNT, 0, 0);
  EnableWindow(GetDlgItem(dialog, controlId), (count != 0 && count != CB_ERR) ? TRUE : FALSE);
  return 1;
}

// Takes x and y in the dialog's client coordinates. The right and bottom edges count as outside,
// as PtInRect has it, and a missing control gives 0.
int IsPointInControl(HWND dialog, int controlId, int x, int y) {
  HWND control = GetDlgItem(dialog, controlId);
  RECT rect;
  if (!control || !ControlRectInDialog(dialog, control, &rect)) return 0;
  POINT point = {x, y};
  return PtInRect(&rect, point) ? 1 : 0;
}

int ShowDebugValues(int truth, std::int32_t a, std::int32_t b, std::int32_t c, const char* label) {
  char message[kDebugMessageSize];
  FormatDebugValues(message, truth, a, b, c, label);
  MessageBoxA(nullptr, message, nullptr, MB_OK);
  return 1;
}

// Returns the answer to the last message, not the tooltip's handle. The tooltip is owned by the
// given window and is destroyed with it.
LRESULT AttachTooltip(HWND window) {
  char text[100];
  if (LoadStringA(ModuleInstance, IDS_TOOLTIP_TEXT, text, sizeof text) <= 0) text[0] = '\0';

  // Must come before CreateWindowEx, which fails while the tooltip class is not registered.
  InitToolTipControls();
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                             ModuleInstance, nullptr);
  SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  TOOLINFOA tool;
  std::memset(&tool, 0, sizeof tool);
  tool.cbSize = kToolInfoSize;
  // The tooltip subclasses the window to see its mouse messages, so no message loop has to relay
  // them. Without TTF_IDISHWND the tool is the rectangle below, measured once; a later resize does
  // not change it.
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = window;
  tool.uId = 0;
  GetClientRect(window, &tool.rect);
  tool.hinst = ModuleInstance;
  tool.lpszText = text;
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));

  const WORD delay = TooltipHideDelay(GetDoubleClickTime());
  return SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(delay, 0));
}

// Returns 0 for an unknown code or a missing document name, otherwise the shell's result, so
// callers must not take every non-zero value for success.
int OpenWebOrDocument(HWND owner, WORD code) {
  if (code == OPEN_MAKER_WEB) return ShellOpen(owner, MakerWebAddress);
  if (code == OPEN_DOCUMENT) {
    char document[60];
    // Without its name the shell would open the current folder instead.
    if (LoadStringA(ModuleInstance, IDS_DOCUMENT_NAME, document, sizeof document) <= 0) return 0;
    return ShellOpen(owner, document);
  }
  return 0;
}

// Ownership of the bitmaps depends on the result: after 0 the caller still has both, after 1 both
// have been deleted and must not be used again.
int DrawImageWithCaption(HWND dialog, WORD controlId, HBITMAP first, HBITMAP second, const char* caption,
                         COLORREF textColour) {
  suite::WindowDc dc(dialog);
  HWND control = GetDlgItem(dialog, controlId);
  if (!dc || !control || !first || !second) return 0;

  RECT place;
  if (!ControlRectInDialog(dialog, control, &place)) return 0;
  const int x = place.left;
  const int y = place.top;
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;

  suite::CreatedDc memory(CreateCompatibleDC(dc.get()));
  if (!memory) return 0;

  // From here on both bitmaps belong to this call: each is selected back
  // out of the memory context and then deleted.
  BITMAP size;
  std::memset(&size, 0, sizeof size);
  {
    // Declared before the selection so that it is destroyed after it: GDI does not delete a bitmap
    // that is still selected into a device context.
    suite::GdiObject owned(first);
    suite::SelectedObject selected(memory.get(), first);
    // Only the first bitmap is measured; the second is stretched with the same source size, so the
    // two must have equal dimensions.
    GetObjectA(first, sizeof size, &size);
    StretchBlt(dc.get(), x, y, width, height, memory.get(), 0, 0, size.bmWidth, size.bmHeight, SRCPAINT);
  }
  {
    suite::GdiObject owned(second);
    suite::SelectedObject selected(memory.get(), second);
    // The OR above must come before this AND. For a background byte 0x60, first 0xFF and second
    // 0x30 give 0x30, the image; first 0x00 and second 0xFF give 0x60, the background. In the
    // other order the image byte would end as 0xFF.
    StretchBlt(dc.get(), x, y, width, height, memory.get(), 0, 0, size.bmWidth, size.bmHeight, SRCAND);
  }
  memory.reset();

  if (caption != nullptr) {
    const int length = static_cast<int>(std::strlen(caption));
    const int centreX = x + width / 2;
    const int centreY = y + height / 2;
    SetTextAlign(dc.get(), TA_CENTER | TA_TOP);
    SetBkMode(dc.get(), TRANSPARENT);
    // The grey copy goes first and one pixel lower, so the real text covers it and leaves a
    // shadow. For y = 10 and height 40, centreY is 30, the grey text starts at 22 and the coloured
    // at 21.
    SetTextColor(dc.get(), RGB(128, 128, 128));
    TextOutA(dc.get(), centreX, centreY - 8, caption, length);
    SetTextColor(dc.get(), textColour);
    TextOutA(dc.get(), centreX, centreY - 9, caption, length);
  }
  return 1;
}
