// The suite key's guard on the registry. The NT releases' RegDeleteKeyA
// removes only a key without subkeys, so trees are removed from their
// leaves up (suite_key_rules.cpp walks them).
#include "suite_key.h"

#include "suitelib/owners.h"

namespace kit {

namespace {

constexpr char kParent[] = "Software";
constexpr char kName[] = "Haldrun";
constexpr char kPath[] = "Software\\Haldrun";

class Registry final : public KeyTree {
 public:
  bool Counts(Key key, uint32_t* subkeys, uint32_t* values) override {
    DWORD s = 0;
    DWORD v = 0;
    if (RegQueryInfoKeyA(Handle(key), nullptr, nullptr, nullptr, &s, nullptr, nullptr, &v, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    *subkeys = s;
    *values = v;
    return true;
  }
  bool SubkeyName(Key key, uint32_t index, char* name, uint32_t size) override {
    DWORD length = size;
    return RegEnumKeyExA(Handle(key), index, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }
  bool ValueName(Key key, uint32_t index, char* name, uint32_t size) override {
    DWORD length = size;
    return RegEnumValueA(Handle(key), index, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }
  Key Open(Key parent, const char* name) override {
    HKEY child = nullptr;
    return RegOpenKeyExA(Handle(parent), name, 0, KEY_ALL_ACCESS, &child) == ERROR_SUCCESS ? child : nullptr;
  }
  // The owner closes it.
  void Close(Key key) override { suite::RegKey owned(Handle(key)); }
  bool DeleteSubkey(Key parent, const char* name) override {
    return RegDeleteKeyA(Handle(parent), name) == ERROR_SUCCESS;
  }
  bool DeleteValue(Key key, const char* name) override {
    return RegDeleteValueA(Handle(key), name) == ERROR_SUCCESS;
  }

 private:
  static HKEY Handle(Key key) { return static_cast<HKEY>(key); }
};

// The values of key and below, by path, into out; tests counts those that
// look like the tests' own.
void ListValues(HKEY key, const char* path, int depth, Text& out, DWORD& listed, DWORD& tests) {
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    BYTE data[256];
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    const LONG status = RegEnumValueA(key, index, name, &length, nullptr, &type, data, &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) break;
    const bool text = status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
    if (text) data[size < sizeof data ? size : sizeof data - 1] = '\0';
    const char* shown = reinterpret_cast<const char*>(data);
    if (LooksLikeTestData(path, name, text ? shown : nullptr)) ++tests;
    if (++listed > 20) continue;
    out.Format("  %s: %s = ", *path ? path : "(the key itself)", *name ? name : "(default)");
    if (text) {
      out.Add("\"").Add(shown, Text::Length(shown) < 60 ? Text::Length(shown) : 60).Add("\"\r\n");
    } else if (status == ERROR_SUCCESS && type == REG_DWORD && size == 4) {
      DWORD number = 0;
      for (int i = 3; i >= 0; --i) number = number << 8 | data[i];
      out.Format("%lu\r\n", number);
    } else {
      out.Format("(type %lu, %lu bytes)\r\n", type, size);
    }
  }
  if (depth >= kMaxKeyDepth) return;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    suite::RegKey child;
    if (suite::KeepIfSucceeded(child, RegOpenKeyExA(key, name, 0, KEY_READ, child.put())) != ERROR_SUCCESS) continue;
    FixedText<512> childPath;
    if (*path) childPath.Add(path).Add("\\");
    childPath.Add(name);
    ListValues(child.get(), childPath.c_str(), depth + 1, out, listed, tests);
  }
}

}  // namespace

SuiteKey SuiteKeyState() {
  suite::RegKey key;
  const LONG opened = suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, KEY_READ, key.put()));
  if (opened != ERROR_SUCCESS) {
    return SuiteKeyStateFrom(false, opened == ERROR_FILE_NOT_FOUND, false, 0, 0);
  }
  DWORD subkeys = 0;
  DWORD values = 0;
  const bool counted = RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                        nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  return SuiteKeyStateFrom(true, false, counted, subkeys, values);
}

Leftover RemoveSuiteKeyContents(bool keepKey) {
  Leftover left = {0, 0, 0, {0}};
  suite::RegKey key;
  const LONG opened =
      suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, KEY_ALL_ACCESS, key.put()));
  if (opened != ERROR_SUCCESS) {
    if (opened != ERROR_FILE_NOT_FOUND) {
      // There, and not to be opened: what it holds is not known, and stays.
      ++left.stayed;
      Text(left.firstStayed, sizeof left.firstStayed).Add("(the key itself cannot be opened)");
    } else if (keepKey) {
      // It was there before the run: put it back.
      suite::RegKey made;
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr,
                      made.put(), nullptr);
    }
    return left;
  }
  Registry registry;
  EmptyKey(registry, key.get(), left);
  key.reset();
  if (!keepKey) {
    suite::RegKey parent;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParent, 0, KEY_ALL_ACCESS, parent.put()) != ERROR_SUCCESS ||
        RegDeleteKeyA(parent.get(), kName) != ERROR_SUCCESS) {
      ++left.stayed;
      if (left.firstStayed[0] == '\0') {
        Text(left.firstStayed, sizeof left.firstStayed).Add("(the key itself cannot be removed)");
      }
    }
  }
  return left;
}

SuiteKeyData DescribeSuiteKeyData(Text& out) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, KEY_READ, key.put())) !=
      ERROR_SUCCESS) {
    out.Add("  (the key cannot be read)\r\n");
    return SuiteKeyData::kUnreadable;
  }
  DWORD listed = 0;
  DWORD tests = 0;
  ListValues(key.get(), "", 0, out, listed, tests);
  if (listed == 0) out.Add("  no values: only keys\r\n");
  if (listed > 20) out.Format("  ... %lu values in all\r\n", listed);
  return tests > 0 ? SuiteKeyData::kTests : SuiteKeyData::kInstalled;
}

}  // namespace kit
