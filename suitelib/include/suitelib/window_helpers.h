// Small helpers for the suite's dialogs: an icon loader, two dialog-control
// helpers, a diagnostic message box, a tooltip, an opener for the maker's web
// site or a document, and a painter for an image with a caption. Resources
// come from ModuleInstance.
#pragma once

#include <windows.h>

#include <cstdint>

#include "suitelib/text_readers.h"

// The maker's web site, opened by OpenWebOrDocument with code 1200. A build
// setting (SUITE_MAKER_WEB_ADDRESS).
extern const char MakerWebAddress[];

// Resource strings that a program linking these helpers supplies.
enum : UINT {
  IDS_TOOLTIP_TEXT = 12709,   // the tooltip's text, at most 99 characters
  IDS_DOCUMENT_NAME = 12630,  // the document opened with code 1201, at most 59 characters
};

// Codes of OpenWebOrDocument.
enum : WORD {
  OPEN_MAKER_WEB = 1200,
  OPEN_DOCUMENT = 1201,
};

// The 16 x 16 icon of that resource id, or null.
HICON LoadSmallIcon(WORD iconId);

// Enables the control when the combo box holds at least one item, else
// disables it (also when the combo box does not exist). Always 1.
int EnableByComboCount(HWND dialog, int comboId, int controlId);

// 1 when (x, y), in the dialog's client coordinates, lies in the control
// (right and bottom edges outside); 0 otherwise or without the control.
int IsPointInControl(HWND dialog, int controlId, int x, int y);

// Shows "label = TRUE : a(A) b(B) c(C)" in a message box; 1 once it is closed.
int ShowDebugValues(int truth, std::int32_t a, std::int32_t b, std::int32_t c, const char* label);

// Attaches a tooltip with resource string 12709 to the window's client area.
// Gives the result of the last message sent to the tooltip (0 without it).
LRESULT AttachTooltip(HWND window);

// Opens the maker's web site (1200) or the document named by resource
// string 12630 (1201). Gives the shell's result (above 32 on success); any
// other code, or a document string that the program lacks, opens nothing
// and gives 0.
int OpenWebOrDocument(HWND owner, WORD code);

// Draws the two bitmaps stretched over the control's place on the dialog
// (the first ORed, the second ANDed) and the caption, centred, with a grey
// shadow one pixel below. Gives 1 and deletes both bitmaps when drawn; gives
// 0 and touches neither without a device context, the control or a bitmap.
int DrawImageWithCaption(HWND dialog, WORD controlId, HBITMAP first, HBITMAP second, const char* caption,
                         COLORREF textColour);
