// CRegistryKey: the translator's handle on at most one open registry key
// below HKEY_LOCAL_MACHINE. Every operation gives 1 on success, 0 on failure;
// the registry's status of the last call stays with the handle.
#pragma once

#include <afxwin.h>

#include "read_number.h"
#include "suitelib/owners.h"

class CRegistryKey {
 public:
  CRegistryKey();
  virtual ~CRegistryKey();
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  // Opens an existing key for full access. With a key open: 1 when path names
  // the open key (case-insensitively), else 0; the open key stays either way.
  int Open(const char* path);
  // As Open, creating the key when it does not exist.
  int Create(const char* path);
  // As Create, for the subkey name of the key that parent holds open, made
  // through parent's handle: a parent that another program removed since it
  // was opened gets no subkey and is not made again (the create fails).
  int CreateSubkey(const CRegistryKey& parent, const char* name);
  // Flushes and closes the open key; 0 when none is open.
  int Close();

  // Raw data of a value; size is the capacity in, the bytes stored (or
  // needed) out. The registry type is not looked at; a failed read leaves
  // data as it was.
  int QueryValue(const char* name, void* data, DWORD* size);
  // At most 4 bytes into value; shorter data replaces only its leading bytes,
  // a missing value leaves it as it was.
  int QueryDword(const char* name, DWORD* value);
  // A text of at most 1023 characters (1024 bytes of data); unchanged when
  // the read fails, empty when there is no memory for the text (result 0
  // either way). Data without a NUL ends where the data ends.
  int QueryString(const char* name, CString* text);
  int SetValue(const char* name, DWORD type, const void* data, DWORD size);

  // Subkeys of the open key, for visiting only those that exist: their
  // number, and the name at position index. A name holds at most 255
  // characters, which in a double-byte ANSI code page take up to 510 bytes;
  // one that does not fit capacity fails with ERROR_MORE_DATA, and past the
  // last subkey the answer is ERROR_NO_MORE_ITEMS (see LastStatus).
  int QuerySubkeyCount(DWORD* count);
  int EnumSubkey(DWORD index, char* name, DWORD capacity);

  const char* Path() const { return m_strPath; }
  bool IsOpen() const { return m_hKey.valid(); }
  // What the last failure stood for: the registry's status of the last
  // registry call (ERROR_INVALID_HANDLE for a value operation without an
  // open key, ERROR_MORE_DATA for data that does not fit, ERROR_SUCCESS
  // before any call).
  LONG LastStatus() const { return m_lLastStatus; }

 private:
  // Opens or creates path below the root, or, with a parent handle, its
  // subkey name (path is then parent's path and name).
  bool OpenOrCreate(const char* path, bool create, HKEY parent = nullptr, const char* name = nullptr);
  // Keeps status as the last one; true for ERROR_SUCCESS.
  bool Answer(LONG status);
  // One read into a buffer of the handle's own (no size check first).
  bool QueryInto(const char* name, void* data, DWORD* size);

  HKEY m_hRootKey;
  suite::RegKey m_hKey;
  CString m_strPath;
  LONG m_lLastStatus;
};

// A number of the open key, read into a zero: not present when it cannot be
// read, and data shorter than 4 bytes fills only the low bytes.
translator::ReadNumber ReadNumberValue(CRegistryKey* key, const char* name);
