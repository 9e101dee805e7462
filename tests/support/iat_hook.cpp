// Import-table patching of the test program's own imports.
#include "iat_hook.h"

#include <cstring>

namespace iat {

namespace {

void** FindSlot(const char* dll, const char* function) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return nullptr;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + desc->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

void Store(void** slot, void* value) {
  DWORD old = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

int g_counted = 0;
void* g_countedOriginal = nullptr;

BOOL WINAPI CountingForwarder(void* argument) {
  ++g_counted;
  return reinterpret_cast<BOOL(WINAPI*)(void*)>(g_countedOriginal)(argument);
}

}  // namespace

Replacement::Replacement(const char* dll, const char* function, void* replacement) {
  slot_ = FindSlot(dll, function);
  if (!slot_) return;
  original_ = *slot_;
  Store(slot_, replacement);
}

Replacement::~Replacement() {
  if (slot_) Store(slot_, original_);
}

Counter::Counter(const char* dll, const char* function)
    : hook_(dll, function, reinterpret_cast<void*>(&CountingForwarder)) {
  g_counted = 0;
  g_countedOriginal = hook_.original();
}

Counter::~Counter() = default;

int Counter::calls() const { return g_counted; }

}  // namespace iat
