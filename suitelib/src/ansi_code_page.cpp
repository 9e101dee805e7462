// The lead-byte rule of the running system's ANSI code page, for the
// character walks of the platform-free code.
#include <windows.h>

#include "suitelib/ansi_text.h"

bool AnsiLeadByte(unsigned char value) { return IsDBCSLeadByte(value) != FALSE; }
