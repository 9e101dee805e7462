// Splits a process's program file text into its file name, as the process
// list gives full paths on some releases and bare names on others.
#include "shell_name.h"

const char* ShellFileNameOf(const char* exeFile, LeadByteRule isLead) {
  return AfterLastCharacter(exeFile, '\\', isLead);
}
