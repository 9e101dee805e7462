// The suite key's guard. The NT releases' RegDeleteKeyA removes only a key
// without subkeys, so trees are removed from their leaves up.
#include "suite_key.h"

#include "suitelib/owners.h"

namespace kit {

namespace {

constexpr char kParent[] = "Software";
constexpr char kName[] = "Haldrun";
constexpr char kPath[] = "Software\\Haldrun";
// Deeper than any key a test makes; a bound on the recursion.
constexpr int kMaxDepth = 32;

// Counts the values and keys below key, removes its subkeys, and names
// what would not go in trouble.
void EmptyKey(HKEY key, int depth, Leftover& found, Text& trouble) {
  DWORD subkeys = 0;
  DWORD values = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr) == ERROR_SUCCESS) {
    found.values += values;
  }
  if (depth >= kMaxDepth) return;
  // Removing the subkey at index 0 over and over; one that stays (cannot be
  // removed) is stepped over.
  DWORD index = 0;
  for (;;) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    ++found.keys;
    suite::RegKey child;
    if (RegOpenKeyExA(key, name, 0, KEY_ALL_ACCESS, child.put()) == ERROR_SUCCESS) {
      EmptyKey(child.get(), depth + 1, found, trouble);
      child.reset();
    }
    if (RegDeleteKeyA(key, name) != ERROR_SUCCESS) {
      if (trouble.length() == 0) trouble.Add("could not remove ").Add(name);
      ++index;
    }
  }
  // The key's own values.
  for (;;) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (RegDeleteValueA(key, name) != ERROR_SUCCESS) break;
  }
}

}  // namespace

SuiteKey SuiteKeyState() {
  suite::RegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return SuiteKey::kAbsent;
  DWORD subkeys = 0;
  DWORD values = 0;
  if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    // A key that cannot be read is not assumed empty.
    return SuiteKey::kHoldsData;
  }
  return subkeys == 0 && values == 0 ? SuiteKey::kEmpty : SuiteKey::kHoldsData;
}

Leftover RemoveSuiteKeyContents(bool keepKey, Text& trouble) {
  Leftover found = {0, 0};
  suite::RegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) {
    if (keepKey) {
      // It was there before the run: put it back.
      suite::RegKey made;
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr,
                      made.put(), nullptr);
    }
    return found;
  }
  EmptyKey(key.get(), 0, found, trouble);
  key.reset();
  if (!keepKey) {
    suite::RegKey parent;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParent, 0, KEY_ALL_ACCESS, parent.put()) == ERROR_SUCCESS &&
        RegDeleteKeyA(parent.get(), kName) != ERROR_SUCCESS && trouble.length() == 0) {
      trouble.Add("could not remove HKLM\\Software\\Haldrun");
    }
  }
  return found;
}

}  // namespace kit
