// The application object's life and the framework entry.
#include "afxwin.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(const char* /*appName*/) { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

BOOL CWinApp::Enable3dControls() { return TRUE; }

int WINAPI AfxWinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, LPSTR /*lpCmdLine*/, int /*nCmdShow*/) {
  if (g_app == nullptr) return -1;
  g_app->InitInstance();
  return 0;
}
