// The program's single application object; the framework's entry finds it.
#include "translator_app.h"

CTranslatorApp theApp;
