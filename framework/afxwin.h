// The small application framework that regmigrate builds on: the application
// object with its start-up hook, the framework entry, and a growable ANSI text
// with printf-style formatting. Only what the program uses.
#pragma once

#include <windows.h>

// A growable NUL-terminated ANSI text. Never null: an empty text is "".
// Memory comes from the process heap. When it runs out, the text is left
// empty, never holding what it held before.
class CString {
 public:
  CString();
  CString(const char* text);  // NOLINT: implicit, as the framework's text is
  CString(const CString& other);
  ~CString();
  CString& operator=(const CString& other);
  CString& operator=(const char* text);

  // Replaces the content with the formatted text. Conversions: %d, %u, %s
  // and %%. False, with the text left empty, when memory runs out or the
  // format holds another conversion.
  bool Format(const char* format, ...);

  int GetLength() const { return static_cast<int>(m_nLength); }
  operator const char*() const { return m_pchData; }

 private:
  void Empty();
  void Assign(const char* text, size_t length);
  char* m_pchData;
  size_t m_nLength;
};

// The application: one global object of a class derived from CWinApp.
class CWinApp {
 public:
  // The application name is not kept: the suite's programs have none.
  explicit CWinApp(const char* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Start-up hook. The suite's programs have no window, so there is no
  // message loop: whatever it answers, the application then ends.
  virtual BOOL InitInstance();

  // Three-dimensional look of dialog controls. Windows 95 and NT 4.0 draw
  // their controls that way themselves, so nothing needs loading.
  BOOL Enable3dControls();
};

// The framework entry: the program's WinMain hands its arguments over. The
// result, the process exit code, is 0; -1 without an application object.
int WINAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
