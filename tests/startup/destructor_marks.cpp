// A program on the shipped programs' start-up whose static objects mark
// their destruction in a file (see destructor_marks.h), so a test can see
// that every registered destructor runs, and in which order.
#include <windows.h>

#include <stdlib.h>

#include "destructor_marks.h"

namespace {

HANDLE g_file = INVALID_HANDLE_VALUE;
int g_constructed = 0;
int g_registerAt = -1;
int g_registerCount = 0;

void Mark(const char* text) {
  DWORD length = 0;
  while (text[length] != '\0') ++length;
  DWORD written = 0;
  WriteFile(g_file, text, length, &written, nullptr);
}

void MarkNumbered(const char* prefix, unsigned number, const char* suffix) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  char text[48];
  int length = 0;
  for (; *prefix != '\0'; ++prefix) text[length++] = *prefix;
  while (count > 0) text[length++] = digits[--count];
  for (; *suffix != '\0'; ++suffix) text[length++] = *suffix;
  text[length] = '\0';
  Mark(text);
}

template <unsigned J>
void Registered() {
  MarkNumbered("r", J, "\n");
}
void (*const kRegistered[kMaxRegistered])() = {&Registered<0>, &Registered<1>, &Registered<2>, &Registered<3>};

void Late() { Mark("late\n"); }

// The command line's tokens, split at blanks; a token may be quoted.
class Tokens {
 public:
  explicit Tokens(char* line) : next_(line) {}
  // The next token, NUL-terminated in place; null at the end.
  char* Next() {
    while (*next_ == ' ' || *next_ == '\t') ++next_;
    if (*next_ == '\0') return nullptr;
    const char end = *next_ == '"' ? '"' : ' ';
    if (end == '"') ++next_;
    char* const token = next_;
    while (*next_ != '\0' && *next_ != end && !(end == ' ' && *next_ == '\t')) ++next_;
    if (*next_ != '\0') *next_++ = '\0';
    return token;
  }

 private:
  char* next_;
};

// The decimal number at text; *end is left behind its last digit.
unsigned ReadDecimal(const char* text, const char** end) {
  unsigned value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<unsigned>(*text - '0');
  *end = text;
  return value;
}

bool StartsWith(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++prefix, ++text) {
    if (*text != *prefix) return false;
  }
  return true;
}

bool AskedFor(const char* option) {
  char* const line = GetCommandLineA();
  for (const char* at = line; *at != '\0'; ++at) {
    if (StartsWith(at, option)) return true;
  }
  return false;
}

LPVOID WINAPI RefusingHeapAlloc(HANDLE, DWORD, SIZE_T) { return nullptr; }

bool SameText(const char* first, const char* second) {
  for (; *first == *second; ++first, ++second) {
    if (*first == '\0') return true;
  }
  return false;
}

// Points this program's import of HeapAlloc at RefusingHeapAlloc.
void RefuseHeap() {
  auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const auto* const dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  const auto* const nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return;
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name != 0; ++dll) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + dll->Name), "KERNEL32.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (!SameText(reinterpret_cast<const char*>(byName->Name), "HeapAlloc")) continue;
      DWORD old = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
      slots->u1.Function = reinterpret_cast<DWORD_PTR>(&RefusingHeapAlloc);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
    }
  }
}

class Marker {
 public:
  Marker() : number_(g_constructed++) {
    // The first object, before any registration has gone to the heap.
    if (number_ == 0 && AskedFor("heap=refuse")) RefuseHeap();
  }
  ~Marker() {
    MarkNumbered("d", static_cast<unsigned>(number_), "\n");
    if (number_ != g_registerAt) return;
    for (int j = 0; j < g_registerCount; ++j) {
      if (atexit(kRegistered[j]) != 0) MarkNumbered("r", static_cast<unsigned>(j), " refused\n");
    }
  }
  Marker(const Marker&) = delete;
  Marker& operator=(const Marker&) = delete;

 private:
  int number_;
};

#define SUITE_TEN_MARKERS(n)                                                                             \
  Marker g_marker##n##0, g_marker##n##1, g_marker##n##2, g_marker##n##3, g_marker##n##4, g_marker##n##5, \
      g_marker##n##6, g_marker##n##7, g_marker##n##8, g_marker##n##9;
SUITE_TEN_MARKERS(0)
SUITE_TEN_MARKERS(1)
SUITE_TEN_MARKERS(2)
SUITE_TEN_MARKERS(3)
SUITE_TEN_MARKERS(4)
SUITE_TEN_MARKERS(5)
SUITE_TEN_MARKERS(6)
SUITE_TEN_MARKERS(7)
static_assert(kStaticMarkers == 80, "eight rows of ten markers above");

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int show) {
  if (g_constructed != kStaticMarkers) return 101;
  if (AskedFor("show=report")) return show;
  Tokens tokens(commandLine);
  const char* const path = tokens.Next();
  const char* const code = tokens.Next();
  if (path == nullptr || code == nullptr) return 102;
  for (const char* option = tokens.Next(); option != nullptr; option = tokens.Next()) {
    if (!StartsWith(option, "register=")) continue;
    const char* end = nullptr;
    g_registerAt = static_cast<int>(ReadDecimal(option + 9, &end));
    if (*end != 'x') return 103;
    g_registerCount = static_cast<int>(ReadDecimal(end + 1, &end));
    if (g_registerCount > kMaxRegistered) return 103;
  }
  g_file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_file == INVALID_HANDLE_VALUE) return 104;
  Mark(atexit(&Late) == 0 ? "atexit accepted\n" : "atexit refused\n");
  const char* end = nullptr;
  return static_cast<int>(ReadDecimal(code, &end));
}
