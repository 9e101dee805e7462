// The module instance that the library loads its resources from.
#pragma once

#include <windows.h>

// Set by the program's entry before any other library call.
extern HINSTANCE ModuleInstance;
