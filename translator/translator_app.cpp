// The application class: both migrations at start-up, then the end.
#include "translator_app.h"

CTranslatorApp::CTranslatorApp() : CWinApp(nullptr) {}

CTranslatorApp::~CTranslatorApp() = default;

BOOL CTranslatorApp::InitInstance() {
  Enable3dControls();
  MigrateRecordingTasks();
  MigrateFmChannels();
  return FALSE;
}
