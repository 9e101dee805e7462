// A test helper with a wide call put back: GetFileAttributesW, which no
// entry of the test programs' own stands in for, is imported, and the
// per-release check must refuse it for a 98 row. Its GetModuleHandleW goes
// through the programs' own entry and is not imported. Never run.
#include <windows.h>

int main(int argc, char** argv) {
  if (argc > 1) return static_cast<int>(GetFileAttributesW(L"C:\\"));
  return GetModuleHandleW(nullptr) == nullptr && argv != nullptr;
}
