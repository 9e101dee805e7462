// The program's module instance, set by its entry point; the library loads
// resource strings and icons from it.
#include "suitelib/module.h"

HINSTANCE ModuleInstance = nullptr;
