// Registry writes refused as the real targets refuse them, imposed on the
// test program's own RegSetValueExA through its import table (Wine never
// refuses one). A model of three kinds of refusal:
// - Windows 95: the values of one key may not pass 64 KB in total;
// - Windows 95, 98 and ME: no single value above 16,300 bytes;
// - any release (a full disk, a damaged hive): chosen writes fail.
// Every write the program attempts while the model is installed is logged.
// Beside it, a key's subkey count and listing that fail from a chosen call.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "iat_hook.h"

namespace refusal {

// What one key's values may hold on Windows 95: names and data together.
constexpr DWORD kWin95KeyBytes = 65536;
// The largest value that Windows 95, 98 and ME store.
constexpr DWORD kWin9xValueBytes = 16300;

// Whether a write of newBytes (name and data) to a key whose values now hold
// keyBytes passes the per-key limit. replacedBytes: the value of that name it
// replaces (0 for a new name), whose bytes leave the total.
bool PassesKeyLimit(DWORD keyBytes, DWORD replacedBytes, DWORD newBytes);

// One write the program attempted.
struct Write {
  int number;           // 1, 2, ... in the order of the calls
  std::string key;      // the key's path below HKEY_LOCAL_MACHINE (or its full name elsewhere)
  std::string value;    // the value's name ("" for the default value)
  DWORD type;
  std::string data;
  LONG result;          // what the program was answered

  // Whether this write went to the key of that path (case-insensitively).
  bool In(const char* path) const;
  bool Refused() const { return result != ERROR_SUCCESS; }
};

struct Rules {
  bool win95KeyLimit = false;
  bool win9xValueLimit = false;
  // Writes refused by their number, whatever they hold.
  std::vector<int> refusedNumbers;
  // Writes refused by what they hold (key, value, data); number and result
  // are not yet set when it is asked.
  bool (*refuse)(const Write& write) = nullptr;
  // The answer to a chosen refusal: what a full disk or a damaged hive gives.
  LONG error = ERROR_REGISTRY_IO_FAILED;
};

// The answers Windows 95 gives past its limits.
constexpr LONG kKeyLimitError = ERROR_OUTOFMEMORY;
constexpr LONG kValueLimitError = ERROR_INVALID_PARAMETER;

// Installs the model on RegSetValueExA for its lifetime; one at a time.
class RefusingRegistry {
 public:
  explicit RefusingRegistry(const Rules& rules);
  ~RefusingRegistry();
  RefusingRegistry(const RefusingRegistry&) = delete;
  RefusingRegistry& operator=(const RefusingRegistry&) = delete;

  bool installed() const { return hook_.installed(); }
  const std::vector<Write>& writes() const { return writes_; }
  std::vector<Write> refused() const;

  // Called from the replacement only.
  LONG SetValue(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

 private:
  Rules rules_;
  std::vector<Write> writes_;
  iat::Replacement hook_;
};

// A key's subkey count (RegQueryInfoKeyA) and listing (RegEnumKeyExA) that
// fail with ERROR_ACCESS_DENIED from their n-th call on, counting from 1
// (0: never), installed for the object's lifetime; one at a time. Beside
// that, the listing's call listingFailsAt alone (0: none) may answer
// onceStatus: ERROR_NO_MORE_ITEMS is what a listing meets when a subkey is
// removed under it, ERROR_MORE_DATA what a name too long for the buffer
// gives.
class FailingListing {
 public:
  FailingListing(int countFailsFrom, int listingFailsFrom, int listingFailsAt = 0,
                 LONG onceStatus = ERROR_NO_MORE_ITEMS);
  ~FailingListing();
  FailingListing(const FailingListing&) = delete;
  FailingListing& operator=(const FailingListing&) = delete;

  bool installed() const { return count_.installed() && listing_.installed(); }

  // Before the listing's call `call` (counting from 1) reaches the registry,
  // change(key) runs on the key being listed: another program adding or
  // removing a subkey while the key is listed, for real.
  void ChangeKeyBefore(int call, void (*change)(HKEY key));
  // Every listing of the subkey called name (case-insensitively) answers
  // ERROR_MORE_DATA, as a name longer than the caller's buffer does each
  // time it is met.
  void NameTooLong(const char* name);

 private:
  iat::Replacement count_;
  iat::Replacement listing_;
};

}  // namespace refusal
