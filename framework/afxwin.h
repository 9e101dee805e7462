// The small application framework the suite's MFC-style programs build on:
// the application object with its start-up hook, the framework entry, and a
// growable ANSI text with printf-style formatting. Only what the programs use.
#pragma once

#include <windows.h>

// A growable NUL-terminated ANSI text. Never null: an empty text is "".
// When memory runs out, an operation leaves the text as it was.
class CString {
 public:
  CString();
  CString(const char* text);  // NOLINT: implicit, as the framework's text is
  CString(const CString& other);
  ~CString();
  CString& operator=(const CString& other);
  CString& operator=(const char* text);

  // Replaces the content with the formatted text.
  void Format(const char* format, ...);
  void Empty();

  int GetLength() const { return static_cast<int>(m_nLength); }
  bool IsEmpty() const { return m_nLength == 0; }
  operator const char*() const { return m_pchData; }

 private:
  bool Assign(const char* text, size_t length);
  char* m_pchData;
  size_t m_nLength;
};

// The application: one global object of a class derived from CWinApp.
class CWinApp {
 public:
  explicit CWinApp(const char* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Start-up hook; FALSE ends the application at once, before any message
  // loop.
  virtual BOOL InitInstance();
  // What runs after a successful start-up. The suite's programs have no
  // window, so there is no message loop: it ends the application.
  virtual int Run();
  // The exit path; its result is the process exit code.
  virtual int ExitInstance();

  // Three-dimensional look of dialog controls. Windows 95 and NT 4.0 draw
  // their controls that way themselves, so nothing needs loading.
  BOOL Enable3dControls();

  const char* m_pszAppName;
  HINSTANCE m_hInstance;
  const char* m_lpCmdLine;
  int m_nCmdShow;
};

// The single application object (null before it is constructed).
CWinApp* AfxGetApp();

// The framework entry: the program's WinMain hands its arguments over.
int WINAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
