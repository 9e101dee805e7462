// The file-name part of a process's program file text (no platform calls).
#pragma once

#include "suitelib/ansi_text.h"

// The characters after the last backslash of exeFile, or all of it when it
// holds none; a text that ends with a backslash gives the empty name. The
// text is walked by character of the code page that isLead describes, so
// the second byte of a double-byte character never splits it.
const char* ShellFileNameOf(const char* exeFile, LeadByteRule isLead);
