// Registry value helpers (one open, one query, write or delete, one close
// per call) and the entry, exit and latest-update time stamps.
#include "suitelib/registry.h"

#include <cstring>
#include <ctime>

#include "suitelib/owners.h"
#include "suitelib/registry_rules.h"

namespace {

constexpr DWORD kDataSize = 260;          // the readers' data buffer
constexpr std::size_t kDateTextSize = 260;  // the caller's date buffer, at least

constexpr char kTrayKey[] = "Software\\Haldrun\\Zentaro\\Graphic";
constexpr char kTraySubkey[] = "TRAYDOCK";
constexpr char kUpdateKey[] = "Software\\Haldrun\\TemberUpdate";
constexpr char kUpdateSubkey[] = "Palvex";

// Opens root\name with the given access into key; the registry's status
// (key stays empty on failure).
LONG OpenKey(HKEY root, const char* name, REGSAM access, suite::RegKey& key) {
  return suite::KeepIfSucceeded(key, RegOpenKeyExA(root, name, 0, access, key.put()));
}

// Opens the key for writing or, failing that, creates it with its parents.
LONG OpenOrCreateKey(HKEY root, const char* name, suite::RegKey& key) {
  if (OpenKey(root, name, KEY_WRITE, key) == ERROR_SUCCESS) return ERROR_SUCCESS;
  return suite::KeepIfSucceeded(key, RegCreateKeyA(root, name, key.put()));
}

// Reads a value's text: true when its type passes (any type when anyType),
// it is not empty and shorter than size; then copied into text.
bool ReadText(HKEY root, const char* keyPath, const char* subkey, const char* valueName, char* text, int size,
             bool anyType) {
  char name[kKeyNameSize];
  if (!ComposeKeyName(name, sizeof name, keyPath, subkey)) return false;
  suite::RegKey key;
  if (OpenKey(root, name, KEY_READ, key) != ERROR_SUCCESS) return false;
  char data[kDataSize];
  data[0] = '\0';
  DWORD type = 0;
  DWORD got = sizeof data;
  if (RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &got) != ERROR_SUCCESS)
    return false;
  if (!anyType && type != REG_SZ) return false;
  // The text ends at its first NUL, and never past the bytes returned.
  if (got > sizeof data) got = sizeof data;
  const void* nul = std::memchr(data, '\0', got);
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : got;
  if (length == 0 || size <= 0 || length >= static_cast<std::size_t>(size)) return false;
  std::memcpy(text, data, length);
  text[length] = '\0';
  return true;
}

// Writes a value, opening or creating the key; true when it was stored.
bool WriteValue(HKEY root, const char* keyPath, const char* subkey, const char* valueName, DWORD type,
                const void* data, DWORD size) {
  char name[kKeyNameSize];
  if (!ComposeKeyName(name, sizeof name, keyPath, subkey)) return false;
  suite::RegKey key;
  if (OpenOrCreateKey(root, name, key) != ERROR_SUCCESS) return false;
  return RegSetValueExA(key.get(), valueName, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// The current local time; false when the runtime cannot give one.
bool LocalNow(std::tm& out) {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (!local) return false;
  out = *local;
  return true;
}

}  // namespace

int ReadRegistryText(HKEY root, const char* keyPath, const char* subkey, const char* valueName, char* text,
                     int size) {
  return ReadText(root, keyPath, subkey, valueName, text, size, false) ? 1 : 0;
}

int ReadRegistryAnyText(HKEY root, const char* keyPath, const char* subkey, const char* valueName, char* text,
                        int size) {
  return ReadText(root, keyPath, subkey, valueName, text, size, true) ? 1 : 0;
}

int ReadRegistryDword(HKEY root, const char* keyPath, const char* subkey, const char* valueName, DWORD* number) {
  char name[kKeyNameSize];
  if (!ComposeKeyName(name, sizeof name, keyPath, subkey)) return 0;
  suite::RegKey key;
  if (OpenKey(root, name, KEY_READ, key) != ERROR_SUCCESS) return 0;
  BYTE data[kDataSize] = {};  // cleared: a shorter value reads as zero bytes
  DWORD type = 0;
  DWORD got = sizeof data;
  if (RegQueryValueExA(key.get(), valueName, nullptr, &type, data, &got) != ERROR_SUCCESS || type != REG_DWORD)
    return 0;
  std::memcpy(number, data, sizeof *number);
  return 1;
}

int WriteRegistryText(HKEY root, const char* keyPath, const char* subkey, const char* valueName, const char* text) {
  // Stored without its NUL: the data length is the text's length.
  return WriteValue(root, keyPath, subkey, valueName, REG_SZ, text, static_cast<DWORD>(lstrlenA(text))) ? 1 : 0;
}

int WriteRegistryDword(HKEY root, const char* keyPath, const char* subkey, const char* valueName, DWORD number) {
  return WriteValue(root, keyPath, subkey, valueName, REG_DWORD, &number, sizeof number) ? 1 : 0;
}

int DeleteRegistryValue(HKEY root, const char* keyPath, const char* subkey, const char* valueName) {
  char name[kKeyNameSize];
  if (!ComposeKeyName(name, sizeof name, keyPath, subkey)) return 0;
  suite::RegKey key;
  if (OpenKey(root, name, KEY_ALL_ACCESS, key) != ERROR_SUCCESS) return 0;
  return RegDeleteValueA(key.get(), valueName) == ERROR_SUCCESS ? 1 : 0;
}

int QueryRegistryData(HKEY root, const char* keyName, const char* valueName, void* data, DWORD size) {
  suite::RegKey key;
  if (OpenKey(root, keyName, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return 0;
  DWORD type = 0;
  return RegQueryValueExA(key.get(), valueName, nullptr, &type, static_cast<BYTE*>(data), &size) == ERROR_SUCCESS
             ? 1
             : 0;
}

int ReadRegistryData(HKEY root, const char* keyName, const char* valueName, void* data, DWORD size) {
  suite::RegKey key;
  if (OpenKey(root, keyName, KEY_READ, key) != ERROR_SUCCESS) return 0;
  return RegQueryValueExA(key.get(), valueName, nullptr, nullptr, static_cast<BYTE*>(data), &size) == ERROR_SUCCESS
             ? 1
             : 0;
}

TimeText FormatTimeText() {
  std::tm local{};
  if (!LocalNow(local)) {
    TimeText none;
    std::strcpy(none.text, "Time : ");
    return none;
  }
  return TimeTextOf(local);
}

int StampEntryTime() {
  return WriteRegistryText(HKEY_LOCAL_MACHINE, kTrayKey, kTraySubkey, "Entry_Time", FormatTimeText().text);
}

int StampExitTime() {
  return WriteRegistryText(HKEY_LOCAL_MACHINE, kTrayKey, kTraySubkey, "Exit_Time", FormatTimeText().text);
}

int LatestUpdateDate(int record, char* text) {
  if (record) {
    std::tm local{};
    if (!LocalNow(local) || !FormatDateText(text, kDateTextSize, local)) return 0;
    return WriteRegistryText(HKEY_LOCAL_MACHINE, kUpdateKey, kUpdateSubkey, "LatestDate", text);
  }
  char stored[1024];
  if (!ReadRegistryText(HKEY_LOCAL_MACHINE, kUpdateKey, kUpdateSubkey, "LatestDate", stored, sizeof stored))
    return 0;
  // 260 stored bytes without a NUL read as a text of 260 characters, one
  // more than the caller's buffer holds with its NUL.
  const std::size_t length = std::strlen(stored);
  if (length >= kDateTextSize) return 0;
  std::memcpy(text, stored, length + 1);
  return 1;
}
