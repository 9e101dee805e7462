// Replaces one imported function of the test program itself by patching its
// import address table, so a test can count or steer what the real system
// answers the statically linked library. Restored when dropped.
#pragma once

#include <windows.h>

namespace iat {

// Calls visit for each function that the program itself imports by name,
// with its DLL's name as the import table gives it and its slot there.
void ForEachImport(void (*visit)(const char* dll, const char* function, void** slot, void* context), void* context);
// Writes a slot of the import table (which may be read-only).
void Store(void** slot, void* value);

class Replacement {
 public:
  // dll is matched case-insensitively against the import descriptors.
  Replacement(const char* dll, const char* function, void* replacement);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  bool installed() const { return slot_ != nullptr; }
  // The function that was imported before.
  void* original() const { return original_; }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

// Counts calls of one imported function that takes one pointer argument
// (stdcall), passing each call on to the real function.
class Counter {
 public:
  Counter(const char* dll, const char* function);
  ~Counter();
  bool installed() const { return hook_.installed(); }
  int calls() const;

 private:
  Replacement hook_;
};

}  // namespace iat
