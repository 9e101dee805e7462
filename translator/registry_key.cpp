// CRegistryKey: opening, reading, writing and closing one key at a time.
#include "registry_key.h"

#include <cstring>

#include "suitelib/ansi_text.h"

namespace {

// Compares two texts case-insensitively by the characters of the ANSI code
// page: a double-byte character is compared whole, byte for byte, and only
// single-byte ASCII letters are folded. So in code page 932 the trail byte
// of a character is never taken for a letter (0x83 0x41 and 0x83 0x61 are
// different characters). True when equal.
bool SameTextNoCase(const char* first, const char* second) {
  SkipSameCharactersNoCase(&first, &second, AnsiLeadByte);
  return *first == '\0' && *second == '\0';
}

}  // namespace

CRegistryKey::CRegistryKey() : m_hRootKey(HKEY_LOCAL_MACHINE), m_lLastStatus(ERROR_SUCCESS) {}

CRegistryKey::~CRegistryKey() {
  if (m_hKey) Close();
}

bool CRegistryKey::Answer(LONG status) {
  m_lLastStatus = status;
  return status == ERROR_SUCCESS;
}

bool CRegistryKey::OpenOrCreate(const char* path, bool create, HKEY parent, const char* name) {
  if (m_hKey) {
    return SameTextNoCase(path, m_strPath);
  }
  m_strPath = path;
  // Without memory for the copy the path is empty, which would name the
  // root key itself: open nothing.
  if (m_strPath.GetLength() == 0 && path[0] != '\0') return Answer(ERROR_NOT_ENOUGH_MEMORY);
  LONG status;
  if (create) {
    DWORD disposition = 0;
    HKEY base = m_hRootKey;
    const char* relative = m_strPath;
    if (parent != nullptr) {
      base = parent;
      relative = name;
    }
    status = RegCreateKeyExA(base, relative, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             m_hKey.put(), &disposition);
  } else {
    status = RegOpenKeyExA(m_hRootKey, m_strPath, 0, KEY_ALL_ACCESS, m_hKey.put());
  }
  return Answer(suite::KeepIfSucceeded(m_hKey, status));
}

int CRegistryKey::Open(const char* path) { return OpenOrCreate(path, false); }

int CRegistryKey::Create(const char* path) { return OpenOrCreate(path, true); }

int CRegistryKey::CreateSubkey(const CRegistryKey& parent, const char* name) {
  if (!parent.m_hKey) return Answer(ERROR_INVALID_HANDLE);
  CString path;
  if (!path.Format("%s\\%s", static_cast<const char*>(parent.m_strPath), name)) return Answer(ERROR_NOT_ENOUGH_MEMORY);
  return OpenOrCreate(path, true, parent.m_hKey.get(), name);
}

int CRegistryKey::Close() {
  if (!m_hKey) return 0;
  RegFlushKey(m_hKey.get());
  // Closed by hand rather than by the owner, for the close's own status.
  return Answer(RegCloseKey(m_hKey.release()));
}

bool CRegistryKey::QueryInto(const char* name, void* data, DWORD* size) {
  if (!m_hKey) return Answer(ERROR_INVALID_HANDLE);
  return Answer(RegQueryValueExA(m_hKey.get(), name, nullptr, nullptr, static_cast<BYTE*>(data), size));
}

int CRegistryKey::QueryValue(const char* name, void* data, DWORD* size) {
  if (!m_hKey) return Answer(ERROR_INVALID_HANDLE);
  // Some systems store part of the data when it does not fit. The size is
  // asked first, and the data read into a block of the handle's own, so
  // that a failed read leaves the caller's buffer untouched even when
  // another program enlarged the value between the two calls.
  DWORD needed = 0;
  if (!Answer(RegQueryValueExA(m_hKey.get(), name, nullptr, nullptr, nullptr, &needed))) return 0;
  if (needed > *size) {
    *size = needed;
    return Answer(ERROR_MORE_DATA);
  }
  const suite::HeapArray<BYTE> own = suite::AllocateHeapArray<BYTE>(*size > 0 ? *size : 1);
  if (!own) return Answer(ERROR_NOT_ENOUGH_MEMORY);
  DWORD got = *size;
  if (!QueryInto(name, own.get(), &got)) {
    if (m_lLastStatus == ERROR_MORE_DATA) *size = got;
    return 0;
  }
  std::memcpy(data, own.get(), got);
  *size = got;
  return 1;
}

int CRegistryKey::QueryDword(const char* name, DWORD* value) {
  // Read into a copy: a failed read leaves the caller's variable as it was.
  DWORD data = *value;
  DWORD size = sizeof data;
  if (!QueryInto(name, &data, &size)) return 0;
  *value = data;
  return 1;
}

int CRegistryKey::QueryString(const char* name, CString* text) {
  // 1024 bytes of data, and room for a NUL after data that holds none: the
  // text then ends where the data ends.
  char buffer[1024 + 1];
  buffer[0] = '\0';
  DWORD size = 1024;
  if (!QueryInto(name, buffer, &size)) return 0;
  buffer[size <= 1024 ? size : 1024] = '\0';
  *text = buffer;
  // Without memory for the copy the text is left empty.
  if (text->GetLength() == 0 && buffer[0] != '\0') return Answer(ERROR_NOT_ENOUGH_MEMORY);
  return 1;
}

translator::ReadNumber ReadNumberValue(CRegistryKey* key, const char* name) {
  DWORD value = 0;
  const bool present = key->QueryDword(name, &value) != 0;
  return translator::ReadNumber{present, value};
}

int CRegistryKey::SetValue(const char* name, DWORD type, const void* data, DWORD size) {
  if (!m_hKey) return Answer(ERROR_INVALID_HANDLE);
  return Answer(RegSetValueExA(m_hKey.get(), name, 0, type, static_cast<const BYTE*>(data), size));
}

int CRegistryKey::QuerySubkeyCount(DWORD* count) {
  if (!m_hKey) return Answer(ERROR_INVALID_HANDLE);
  DWORD subkeys = 0;
  if (!Answer(RegQueryInfoKeyA(m_hKey.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr)))
    return 0;
  *count = subkeys;
  return 1;
}

int CRegistryKey::EnumSubkey(DWORD index, char* name, DWORD capacity) {
  if (!m_hKey) return Answer(ERROR_INVALID_HANDLE);
  DWORD length = capacity;
  return Answer(RegEnumKeyExA(m_hKey.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr));
}
