// Import-table patching of the test program's own imports.
#include "iat_hook.h"

#include <cstring>

namespace iat {

void ForEachImport(void (*visit)(const char* dll, const char* function, void** slot, void* context), void* context) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
    const char* dll = reinterpret_cast<const char*>(base + desc->Name);
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      visit(dll, reinterpret_cast<const char*>(byName->Name), reinterpret_cast<void**>(&slots->u1.Function), context);
    }
  }
}

void Store(void** slot, void* value) {
  DWORD old = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

namespace {

struct Search {
  const char* dll;
  const char* function;
  void** slot;
};

void Match(const char* dll, const char* function, void** slot, void* context) {
  auto* search = static_cast<Search*>(context);
  if (search->slot == nullptr && lstrcmpiA(dll, search->dll) == 0 && std::strcmp(function, search->function) == 0)
    search->slot = slot;
}

void** FindSlot(const char* dll, const char* function) {
  Search search{dll, function, nullptr};
  ForEachImport(Match, &search);
  return search.slot;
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
