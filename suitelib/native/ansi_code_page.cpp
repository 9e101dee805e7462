// The native build runs the platform-free code on single-byte texts only:
// no byte opens a two-byte character. Tests of double-byte texts pass a lead-
// byte rule of their own.
#include "suitelib/ansi_text.h"

bool AnsiLeadByte(unsigned char) { return false; }
