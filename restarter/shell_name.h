// The file-name part of a process's program file text (no platform calls).
#pragma once

// The characters after the last backslash of exeFile, or all of it when it
// holds none; a text that ends with a backslash gives the empty name.
const char* ShellFileNameOf(const char* exeFile);
