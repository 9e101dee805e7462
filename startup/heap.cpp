// Memory for the shipped programs' code that asks the C library for it,
// from the process heap. Apart from the other C functions, so that a program
// that allocates nothing imports no heap function.
#include <stddef.h>

#include <windows.h>

extern "C" {

void* malloc(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void free(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

}  // extern "C"

// Only the deleting destructors of classes with virtual destructors name
// these; the programs' objects are static and never deleted.
void operator delete(void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
