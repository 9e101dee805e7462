// The schedule translator: converts the recorder's scheduled tasks and the
// FM radio's channel list to the new registry layout, then ends.
#pragma once

#include <afxwin.h>

class CTranslatorApp : public CWinApp {
 public:
  CTranslatorApp();
  ~CTranslatorApp() override;

  // Runs both migrations and gives FALSE: the program ends without a window.
  BOOL InitInstance() override;

  // Each old task subkey becomes one 1024-byte record; "NumOfTask" counts them.
  void MigrateRecordingTasks();
  // The old channel list becomes one 528-byte record per distinct frequency
  // plus the preset and channel tables; done once ("Data" marks it).
  void MigrateFmChannels();
};

extern CTranslatorApp theApp;
