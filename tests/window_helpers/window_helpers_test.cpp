// The window helpers on real dialogs and controls, a real tooltip, a real
// message box and real GDI drawing.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "iat_hook.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/owners.h"
#include "suitelib/module.h"
#include "suitelib/window_helpers.h"

namespace {

constexpr int kDialogId = 100;
constexpr int kComboId = 201;
constexpr int kButtonId = 202;
constexpr int kPictureId = 203;
constexpr WORD kIconId = 300;

INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// A real dialog from this program's resources, placed on the screen.
class Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleInstance = GetModuleHandleA(nullptr);
    dialog_ = CreateDialogParamA(ModuleInstance, MAKEINTRESOURCEA(kDialogId), nullptr, DialogProc, 0);
    ASSERT_NE(nullptr, dialog_);
    SetWindowPos(dialog_, nullptr, 100, 80, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(dialog_, SW_SHOWNOACTIVATE);
    UpdateWindow(dialog_);
    PumpMessages();
  }
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    PumpMessages();
  }
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }

  HWND dialog_ = nullptr;
};

TEST(LoadSmallIcon, GivesSixteenPixelIconOrNull) {
  ModuleInstance = GetModuleHandleA(nullptr);
  // The resource only holds a 32 x 32 image: the icon is made at 16 x 16.
  HICON icon = LoadSmallIcon(kIconId);
  ASSERT_NE(nullptr, icon);
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(icon, &info));
  {
    // GetIconInfo hands out copies of the icon's two bitmaps.
    const suite::GdiObject colourBitmap(info.hbmColor);
    const suite::GdiObject maskBitmap(info.hbmMask);
    BITMAP colour;
    ASSERT_NE(0, GetObjectA(info.hbmColor, sizeof colour, &colour));
    EXPECT_EQ(16, colour.bmWidth);
    EXPECT_EQ(16, colour.bmHeight);
  }
  DestroyIcon(icon);

  EXPECT_EQ(nullptr, LoadSmallIcon(kIconId + 1));
}

TEST_F(Dialog, EnableByComboCountFollowsTheItems) {
  HWND button = Item(kButtonId);
  ASSERT_TRUE(IsWindowEnabled(button));
  EXPECT_EQ(1, EnableByComboCount(dialog_, kComboId, kButtonId));
  EXPECT_FALSE(IsWindowEnabled(button)) << "empty combo box";

  SendDlgItemMessageA(dialog_, kComboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  EXPECT_EQ(1, EnableByComboCount(dialog_, kComboId, kButtonId));
  EXPECT_TRUE(IsWindowEnabled(button)) << "one item";

  SendDlgItemMessageA(dialog_, kComboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
  EXPECT_EQ(1, EnableByComboCount(dialog_, kComboId, kButtonId));
  EXPECT_TRUE(IsWindowEnabled(button)) << "two items";

  EXPECT_EQ(1, EnableByComboCount(dialog_, 999, kButtonId));
  EXPECT_FALSE(IsWindowEnabled(button)) << "no such combo box";

  SendDlgItemMessageA(dialog_, kComboId, CB_RESETCONTENT, 0, 0);
  EnableWindow(button, TRUE);
  EXPECT_EQ(1, EnableByComboCount(dialog_, kComboId, kButtonId));
  EXPECT_FALSE(IsWindowEnabled(button)) << "emptied again";

  // A missing control to enable is no failure.
  EXPECT_EQ(1, EnableByComboCount(dialog_, kComboId, 999));
}

TEST_F(Dialog, IsPointInControlUsesClientCoordinates) {
  // The button at client (20, 30), 40 x 10 pixels. The dialog has a caption
  // and a border, so client and window coordinates differ.
  ASSERT_TRUE(MoveWindow(Item(kButtonId), 20, 30, 40, 10, TRUE));
  const struct {
    int id, x, y, answer;
  } cases[] = {
      {kButtonId, 20, 30, 1},  {kButtonId, 59, 39, 1}, {kButtonId, 40, 35, 1},
      {kButtonId, 60, 30, 0},  // right edge outside
      {kButtonId, 20, 40, 0},  // bottom edge outside
      {kButtonId, 19, 30, 0},  {kButtonId, 20, 29, 0}, {kButtonId, -5, -5, 0},
      {999, 20, 30, 0},        // no such control
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].answer, IsPointInControl(dialog_, cases[i].id, cases[i].x, cases[i].y))
        << suite_test::RowTrace("id", cases[i].id, "x", cases[i].x, "y", cases[i].y);
  }
  // The same place in window coordinates would be off by the frame.
  RECT window;
  GetWindowRect(dialog_, &window);
  POINT origin = {0, 0};
  ClientToScreen(dialog_, &origin);
  ASSERT_GT(origin.y - window.top, 10) << "the dialog should have a caption";
}

// The message box's text, read while it is shown and then closed with OK.
struct BoxWatch {
  DWORD process = GetCurrentProcessId();
  std::string text;
  std::string caption;
  bool hadOwner = true;
  bool hasOk = false;
  bool hasCancel = false;
  bool seen = false;
};

BOOL CALLBACK CollectStatic(HWND child, LPARAM param) {
  auto* watch = reinterpret_cast<BoxWatch*>(param);
  char className[32] = "";
  GetClassNameA(child, className, sizeof className);
  const int id = GetDlgCtrlID(child);
  if (lstrcmpiA(className, "Static") == 0) {
    char text[256] = "";
    GetWindowTextA(child, text, sizeof text);
    if (text[0]) watch->text = text;
  } else if (lstrcmpiA(className, "Button") == 0) {
    if (id == IDOK) watch->hasOk = true;
    if (id == IDCANCEL) watch->hasCancel = true;
  }
  return TRUE;
}

// Records the box's caption, owner and controls, then confirms it.
void ReadAndClose(HWND box, BoxWatch* watch) {
  char caption[128] = "";
  GetWindowTextA(box, caption, sizeof caption);
  watch->caption = caption;
  watch->hadOwner = GetWindow(box, GW_OWNER) != nullptr;
  EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(watch));
  watch->seen = true;
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

DWORD WINAPI CloseBoxWhenShown(void* param) {
  auto* watch = static_cast<BoxWatch*>(param);
  for (int i = 0; i < 500 && !watch->seen; ++i) {
    Sleep(20);
    if (HWND box = suite_test::VisibleDialogOf(watch->process)) ReadAndClose(box, watch);
  }
  return 0;
}

TEST(ShowDebugValues, ShowsTheFormattedValuesAndReturnsOnceClosed) {
  BoxWatch watch;
  suite::KernelHandle thread(suite_test::StartThread(CloseBoxWhenShown, &watch));
  ASSERT_NE(nullptr, thread.get());
  EXPECT_EQ(1, ShowDebugValues(5, -1, 16, 0, "n"));
  WaitForSingleObject(thread.get(), 15000);
  thread.reset();
  ASSERT_TRUE(watch.seen);
  EXPECT_EQ("n = TRUE : -1(FFFFFFFF) 16(10) 0(0)", watch.text);
  EXPECT_FALSE(watch.hadOwner);
  EXPECT_TRUE(watch.hasOk);
  EXPECT_FALSE(watch.hasCancel);
  EXPECT_FALSE(watch.caption.empty()) << "the system's default caption";
}

TEST(ShowDebugValues, CutsALongMessageAt99Characters) {
  BoxWatch watch;
  suite::KernelHandle thread(suite_test::StartThread(CloseBoxWhenShown, &watch));
  ASSERT_NE(nullptr, thread.get());
  const std::string label(150, 'q');
  EXPECT_EQ(1, ShowDebugValues(0, 1, 2, 3, label.c_str()));
  WaitForSingleObject(thread.get(), 15000);
  thread.reset();
  ASSERT_TRUE(watch.seen);
  EXPECT_EQ(std::string(99, 'q'), watch.text);
}

// The tooltip that AttachTooltip made for a window: a top-level window
// owned by it.
struct TipSearch {
  HWND owner;
  HWND tip = nullptr;
};

BOOL CALLBACK FindTip(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TipSearch*>(param);
  char className[64] = "";
  GetClassNameA(window, className, sizeof className);
  if (lstrcmpiA(className, TOOLTIPS_CLASSA) == 0 && GetWindow(window, GW_OWNER) == search->owner) {
    search->tip = window;
    return FALSE;
  }
  return TRUE;
}

HWND TooltipOf(HWND owner) {
  TipSearch search{owner};
  EnumThreadWindows(GetCurrentThreadId(), FindTip, reinterpret_cast<LPARAM>(&search));
  return search.tip;
}

class Tooltip : public Dialog {
 protected:
  void SetUp() override {
    savedDoubleClick_ = GetDoubleClickTime();
    Dialog::SetUp();
  }
  void TearDown() override {
    SetDoubleClickTime(savedDoubleClick_);
    Dialog::TearDown();
  }
  UINT savedDoubleClick_ = 500;
};

TEST_F(Tooltip, HideDelayIsFifteenDoubleClicksInSixteenBits) {
  const struct {
    UINT doubleClick;
    LRESULT delay;
  } cases[] = {{500, 7500}, {5000, 9464}};
  // A second top-level window for the second row (a popup's owner is
  // always a top-level window).
  HWND other = CreateDialogParamA(ModuleInstance, MAKEINTRESOURCEA(kDialogId), nullptr, DialogProc, 0);
  ASSERT_NE(nullptr, other);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("doubleClick", cases[i].doubleClick));
    HWND owner = i == 0 ? dialog_ : other;
    ASSERT_TRUE(SetDoubleClickTime(cases[i].doubleClick));
    ASSERT_EQ(cases[i].doubleClick, GetDoubleClickTime());
    AttachTooltip(owner);
    HWND tip = TooltipOf(owner);
    ASSERT_NE(nullptr, tip);
    EXPECT_EQ(cases[i].delay, SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0));
    EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    const LONG style = GetWindowLongA(tip, GWL_STYLE);
    EXPECT_EQ(TTS_NOPREFIX | TTS_ALWAYSTIP, style & (TTS_NOPREFIX | TTS_ALWAYSTIP));

    // One tool over the owner's client area with resource string 12709.
    EXPECT_EQ(1, SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0));
    char text[100];
    std::memset(text, 0xbd, sizeof text);
    TOOLINFOA tool;
    std::memset(&tool, 0, sizeof tool);
    tool.cbSize = 44;
    tool.hwnd = owner;
    tool.uId = 0;
    tool.lpszText = text;
    ASSERT_TRUE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_TRUE(tool.uFlags & TTF_SUBCLASS);
    RECT client;
    GetClientRect(owner, &client);
    EXPECT_TRUE(EqualRect(&client, &tool.rect));
    SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ("Suite tip: click for details", text);
  }
  DestroyWindow(other);
}

TEST(CommonControls, InitCommonControlsExIsNotImported) {
  // Windows 95 without an updated comctl32 lacks it: a program importing it
  // would not load there. The library looks it up at run time instead.
  iat::Replacement ex("COMCTL32.DLL", "InitCommonControlsEx", nullptr);
  EXPECT_FALSE(ex.installed());
}

TEST_F(Tooltip, TheTooltipGoesWithItsOwner) {
  HWND owner = dialog_;
  AttachTooltip(owner);
  HWND tip = TooltipOf(owner);
  ASSERT_NE(nullptr, tip);
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  EXPECT_FALSE(IsWindow(tip));
}

// ShellExecuteA as the library calls it, recorded instead of performed.
struct ShellCall {
  HWND owner;
  std::string verb, file;
  bool parameters, directory;
  INT show;
};
std::vector<ShellCall> g_shellCalls;

HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                    INT show) {
  g_shellCalls.push_back({owner, verb ? verb : "(null)", file ? file : "(null)", parameters != nullptr,
                          directory != nullptr, show});
  return reinterpret_cast<HINSTANCE>(42);
}

TEST(OpenWebOrDocument, CodesChooseWhatIsOpened) {
  ModuleInstance = GetModuleHandleA(nullptr);
  g_shellCalls.clear();
  iat::Replacement hook("SHELL32.dll", "ShellExecuteA", reinterpret_cast<void*>(&RecordShellExecute));
  ASSERT_TRUE(hook.installed());
  HWND owner = reinterpret_cast<HWND>(0x1234);

  EXPECT_EQ(0, OpenWebOrDocument(owner, 1202));
  EXPECT_EQ(0, OpenWebOrDocument(owner, 1199));
  EXPECT_EQ(0, OpenWebOrDocument(owner, 0));
  EXPECT_TRUE(g_shellCalls.empty()) << "other codes open nothing";

  EXPECT_EQ(42, OpenWebOrDocument(owner, 1200));
  EXPECT_EQ(42, OpenWebOrDocument(owner, 1201));
  ASSERT_EQ(2u, g_shellCalls.size());
  EXPECT_STREQ(SUITE_EXPECTED_WEB_ADDRESS, MakerWebAddress) << "the build setting";
  EXPECT_EQ(MakerWebAddress, g_shellCalls[0].file);
  EXPECT_EQ("SuiteDoc.exe", g_shellCalls[1].file);
  for (size_t i = 0; i < g_shellCalls.size(); ++i) {
    EXPECT_EQ(owner, g_shellCalls[i].owner) << "call " << i;
    EXPECT_EQ("open", g_shellCalls[i].verb) << "call " << i;
    EXPECT_FALSE(g_shellCalls[i].parameters) << "call " << i;
    EXPECT_FALSE(g_shellCalls[i].directory) << "call " << i;
    EXPECT_EQ(SW_SHOW, g_shellCalls[i].show) << "call " << i;
  }
}

TEST(OpenWebOrDocument, ProgramWithoutTheDocumentStringOpensNothing) {
  // A module without string 12630: the shell would otherwise be asked to
  // open an empty name, which it takes for the current folder.
  suite::LibraryModule bare(
      LoadLibraryExA(suite_test::HelperProgram("fakeproc.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_NE(nullptr, bare.get());
  ModuleInstance = bare.get();
  g_shellCalls.clear();
  {
    iat::Replacement hook("SHELL32.dll", "ShellExecuteA", reinterpret_cast<void*>(&RecordShellExecute));
    ASSERT_TRUE(hook.installed());
    EXPECT_EQ(0, OpenWebOrDocument(nullptr, 1201));
    EXPECT_TRUE(g_shellCalls.empty());
  }
  ModuleInstance = GetModuleHandleA(nullptr);
}

TEST(OpenWebOrDocument, OpensTheDocumentForReal) {
  ModuleInstance = GetModuleHandleA(nullptr);
  const std::string folder = suite_test::ScratchFolder("open_document");
  ASSERT_TRUE(suite_test::CopyFileTo(suite_test::HelperProgram("text_doc_marker.exe"), folder + "\\SuiteDoc.exe"));
  char saved[MAX_PATH];
  GetCurrentDirectoryA(sizeof saved, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  const int result = OpenWebOrDocument(nullptr, 1201);
  SetCurrentDirectoryA(saved);
  EXPECT_GT(result, 32);
  const std::string marker = folder + "\\opened.txt";
  EXPECT_TRUE(suite_test::WaitUntil([&] { return GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES; },
                                    20000));
}

// A bitmap whose top-left 16 x 16 pixels are two halves, split left/right
// or top/bottom; black beyond them when it is larger.
HBITMAP TwoColourBitmap(COLORREF a, COLORREF b, bool leftRight, int width = 16, int height = 16) {
  const suite::WindowDc screen(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen.get(), width, height);
  const suite::CreatedDc memory(CreateCompatibleDC(screen.get()));
  const suite::SelectedObject selected(memory.get(), bitmap);
  const suite::GdiObject brushA(CreateSolidBrush(a)), brushB(CreateSolidBrush(b));
  const RECT whole = {0, 0, width, height};
  FillRect(memory.get(), &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT first = leftRight ? RECT{0, 0, 8, 16} : RECT{0, 0, 16, 8};
  RECT second = leftRight ? RECT{8, 0, 16, 16} : RECT{0, 8, 16, 16};
  FillRect(memory.get(), &first, static_cast<HBRUSH>(brushA.get()));
  FillRect(memory.get(), &second, static_cast<HBRUSH>(brushB.get()));
  return bitmap;
}

bool Alive(HBITMAP bitmap) { return GetObjectType(bitmap) == OBJ_BITMAP; }

// Whether text drawn in the font of a device context like dc shows pixels of
// exactly its colour. A font drawn smoothed blends every pixel of it with
// the background, and which face the system font is depends on the code
// page: a double-byte one may get a smoothed TrueType face.
bool TextShowsItsOwnColour(HDC dc, const char* text, COLORREF colour) {
  const suite::CreatedDc memory(CreateCompatibleDC(dc));
  const suite::GdiObject bitmap(CreateCompatibleBitmap(dc, 64, 64));
  if (!memory || !bitmap) return false;
  const suite::SelectedObject selectedBitmap(memory.get(), bitmap.get());
  const suite::SelectedObject selectedFont(memory.get(), GetCurrentObject(dc, OBJ_FONT));
  RECT all = {0, 0, 64, 64};
  FillRect(memory.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(memory.get(), TRANSPARENT);
  SetTextColor(memory.get(), colour);
  TextOutA(memory.get(), 8, 8, text, static_cast<int>(std::strlen(text)));
  for (int row = 0; row < 64; ++row) {
    for (int column = 0; column < 64; ++column) {
      if (GetPixel(memory.get(), column, row) == colour) return true;
    }
  }
  return false;
}

// The rectangles of every StretchBlt, "x,y WxH <- x,y WxH rop N", passed on
// to the real call.
std::vector<std::string> g_stretches;
decltype(&StretchBlt) g_realStretchBlt;
BOOL WINAPI RecordStretchBlt(HDC to, int x, int y, int w, int h, HDC from, int fx, int fy, int fw, int fh, DWORD rop) {
  char call[80];
  std::snprintf(call, sizeof call, "%d,%d %dx%d <- %d,%d %dx%d rop %lX", x, y, w, h, fx, fy, fw, fh,
                static_cast<unsigned long>(rop));
  g_stretches.push_back(call);
  return g_realStretchBlt(to, x, y, w, h, from, fx, fy, fw, fh, rop);
}
class StretchRecorder {
 public:
  StretchRecorder() : hook_("GDI32.dll", "StretchBlt", reinterpret_cast<void*>(&RecordStretchBlt)) {
    g_realStretchBlt = reinterpret_cast<decltype(g_realStretchBlt)>(hook_.original());
    g_stretches.clear();
  }
  bool installed() const { return hook_.installed(); }

 private:
  iat::Replacement hook_;
};

TEST_F(Dialog, DrawImageWithCaptionRefusesWithoutWhatItNeeds) {
  const suite::GdiObject firstOwner(TwoColourBitmap(RGB(255, 0, 0), RGB(0, 255, 0), true));
  const suite::GdiObject secondOwner(TwoColourBitmap(RGB(255, 255, 255), RGB(0, 0, 0), false));
  const auto first = static_cast<HBITMAP>(firstOwner.get());
  const auto second = static_cast<HBITMAP>(secondOwner.get());
  const struct {
    HWND dialog;
    WORD id;
    HBITMAP first, second;
  } cases[] = {
      {dialog_, kPictureId, first, nullptr},
      {dialog_, kPictureId, nullptr, second},
      {dialog_, 999, first, second},      // no such control
      {nullptr, kPictureId, first, second},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("dialog", cases[i].dialog != nullptr, "id", cases[i].id, "first",
                                      cases[i].first != nullptr, "second", cases[i].second != nullptr));
    EXPECT_EQ(0, DrawImageWithCaption(cases[i].dialog, cases[i].id, cases[i].first, cases[i].second, "x",
                                      RGB(0, 0, 255)));
    EXPECT_TRUE(Alive(first));
    EXPECT_TRUE(Alive(second));
  }
}

TEST_F(Dialog, DrawImageWithCaptionStretchesBothBitmapsAndTakesThemOver) {
  // The hidden picture control: 32 x 32 at client (40, 50).
  constexpr int x = 40, y = 50;
  ASSERT_TRUE(MoveWindow(Item(kPictureId), x, y, 32, 32, FALSE));
  // Other tests' windows (run at the same time) must not cover the place:
  // topmost, and away from where they appear.
  SetWindowPos(dialog_, HWND_TOPMOST, GetSystemMetrics(SM_CXSCREEN) - 200, GetSystemMetrics(SM_CYSCREEN) - 200, 150,
               150, SWP_NOACTIVATE);
  PumpMessages();

  const COLORREF background = RGB(0x0F, 0x00, 0x00);
  const suite::WindowDc dc(dialog_);
  RECT area = {x - 4, y - 4, x + 36, y + 36};
  {
    const suite::GdiObject brush(CreateSolidBrush(background));
    FillRect(dc.get(), &area, static_cast<HBRUSH>(brush.get()));
  }
  const bool pixelsComeBack = GetPixel(dc.get(), x, y) == background;

  // First (ORed): left half red, right half green. Second (ANDed): top
  // half white, bottom half 3C FF 00 in its top-left 16 x 16 pixels, the
  // part that the first bitmap's size takes; the rest of its 40 x 24 is
  // black and would show if the second were taken whole.
  HBITMAP first = TwoColourBitmap(RGB(0xF0, 0, 0), RGB(0, 0xF0, 0), true);
  HBITMAP second = TwoColourBitmap(RGB(0xFF, 0xFF, 0xFF), RGB(0x3C, 0xFF, 0x00), false, 40, 24);
  const COLORREF textColour = RGB(0, 0, 0xFF);
  {
    const StretchRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    ASSERT_EQ(1, DrawImageWithCaption(dialog_, kPictureId, first, second, "Hi", textColour));
  }
  EXPECT_FALSE(Alive(first));
  EXPECT_FALSE(Alive(second));
  // Both stretches take the first bitmap's 16 x 16 from the top-left corner
  // onto the control's place.
  char srcPaint[80], srcAnd[80];
  std::snprintf(srcPaint, sizeof srcPaint, "%d,%d %dx%d <- 0,0 16x16 rop %lX", x, y, 32, 32,
                static_cast<unsigned long>(SRCPAINT));
  std::snprintf(srcAnd, sizeof srcAnd, "%d,%d %dx%d <- 0,0 16x16 rop %lX", x, y, 32, 32,
                static_cast<unsigned long>(SRCAND));
  EXPECT_EQ((std::vector<std::string>{srcPaint, srcAnd}), g_stretches);
  if (!pixelsComeBack) GTEST_SKIP() << "this display gives no pixels back from a window";

  const COLORREF topLeft = RGB(0xFF, 0, 0), topRight = RGB(0x0F, 0xF0, 0);
  const COLORREF bottomLeft = RGB(0x3C, 0, 0), bottomRight = RGB(0x0C, 0xF0, 0);
  const struct {
    int dx, dy;
    COLORREF colour;
  } pixels[] = {
      {0, 0, topLeft},        {15, 2, topLeft},        {16, 2, topRight},     {31, 0, topRight},
      {0, 31, bottomLeft},    {15, 29, bottomLeft},    {16, 29, bottomRight}, {31, 31, bottomRight},
      {2, 15, topLeft},       {2, 16, bottomLeft},     // each source pixel became two
      {32, 0, background},    {0, 32, background},     {-1, 0, background},   {0, -1, background},
  };
  for (size_t i = 0; i < sizeof pixels / sizeof pixels[0]; ++i) {
    EXPECT_EQ(pixels[i].colour, GetPixel(dc.get(), x + pixels[i].dx, y + pixels[i].dy))
        << suite_test::RowTrace("dx", pixels[i].dx, "dy", pixels[i].dy);
  }

  // The caption is found by the pixels of its exact colour, which a smoothed
  // font never draws: then its place cannot be measured here.
  if (!TextShowsItsOwnColour(dc.get(), "Hi", textColour))
    GTEST_SKIP() << "text in this machine's system font (code page " << GetACP()
                 << ") shows no pixel of the exact colour asked for (smoothed, or no glyphs): "
                 << "the caption's place cannot be measured";

  // The caption: centred on x + 16, the text's top at y + 16 - 9, its grey
  // shadow one row lower (the text covers most of the shadow; its lowest row
  // shows below the text's lowest row).
  int textTop = -1, textBottom = -1, shadowBottom = -1, textLeft = 1000, textRight = -1;
  for (int row = y; row < y + 32; ++row) {
    for (int column = x; column < x + 32; ++column) {
      const COLORREF pixel = GetPixel(dc.get(), column, row);
      if (pixel == textColour) {
        if (textTop < 0) textTop = row;
        textBottom = row;
        if (column < textLeft) textLeft = column;
        if (column > textRight) textRight = column;
      }
      if (pixel == RGB(128, 128, 128)) shadowBottom = row;
    }
  }
  ASSERT_GE(textTop, 0) << "caption drawn";
  ASSERT_GE(shadowBottom, 0) << "shadow drawn";
  EXPECT_EQ(textBottom + 1, shadowBottom);
  EXPECT_GE(textTop, y + 16 - 9);
  EXPECT_LE(std::abs((textLeft + textRight) / 2 - (x + 16)), 2) << "centred";
}

}  // namespace
