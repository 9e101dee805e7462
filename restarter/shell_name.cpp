// Splits a process's program file text into its file name, as the process
// list gives full paths on some releases and bare names on others.
#include "shell_name.h"

const char* ShellFileNameOf(const char* exeFile) {
  const char* name = exeFile;
  for (const char* p = exeFile; *p != '\0'; ++p) {
    if (*p == '\\') name = p + 1;
  }
  return name;
}
