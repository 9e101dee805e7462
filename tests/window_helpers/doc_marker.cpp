// Stands in for a document the shell opens: writes "opened.txt" into its
// current directory and ends.
#include <windows.h>

#include "suitelib/owners.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const suite::FileHandle file(
      CreateFileA("opened.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file ? 0 : 1;
}
