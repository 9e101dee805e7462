// The registry refusal model on the test program's RegSetValueExA.
#include "registry_refusal.h"

#include <algorithm>
#include <iterator>

namespace refusal {

namespace {

RefusingRegistry* g_active = nullptr;
decltype(&RegSetValueExA) g_original = nullptr;

LONG WINAPI RefusingSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (g_active == nullptr) return g_original(key, name, reserved, type, data, size);
  return g_active->SetValue(key, name, reserved, type, data, size);
}

// The key's full name through the native query (the registry API has no
// call for it), relative to HKEY_LOCAL_MACHINE where it lies below it.
std::string KeyPath(HKEY key) {
  using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const auto query =
      reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryKey")));
  if (query == nullptr) return std::string();
  union {
    ULONG length;
    BYTE bytes[4096];
  } info;
  ULONG needed = 0;
  const int kKeyNameInformation = 3;
  if (query(key, kKeyNameInformation, &info, sizeof info, &needed) != 0) return std::string();
  const auto* name = reinterpret_cast<const WCHAR*>(info.bytes + sizeof(ULONG));
  const int characters = static_cast<int>(info.length / sizeof(WCHAR));
  char path[2048];
  const int length = WideCharToMultiByte(CP_ACP, 0, name, characters, path, sizeof path, nullptr, nullptr);
  std::string full(path, length > 0 ? static_cast<size_t>(length) : 0);
  const std::string machine = "\\REGISTRY\\MACHINE\\";
  if (full.size() >= machine.size() && lstrcmpiA(full.substr(0, machine.size()).c_str(), machine.c_str()) == 0)
    return full.substr(machine.size());
  return full;
}

// The names and data that the key's values hold now, and those of the value
// called name among them.
bool MeasureKey(HKEY key, const char* name, DWORD* keyBytes, DWORD* replacedBytes) {
  DWORD count = 0, longestName = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  std::vector<char> valueName(longestName + 2);
  *keyBytes = 0;
  *replacedBytes = 0;
  for (DWORD i = 0; i < count; ++i) {
    DWORD nameLength = static_cast<DWORD>(valueName.size());
    DWORD dataSize = 0;
    if (RegEnumValueA(key, i, valueName.data(), &nameLength, nullptr, nullptr, nullptr, &dataSize) != ERROR_SUCCESS)
      return false;
    *keyBytes += nameLength + dataSize;
    if (lstrcmpiA(valueName.data(), name) == 0) *replacedBytes = nameLength + dataSize;
  }
  return true;
}

// The failing listing's state: where each starts failing, and the calls so
// far.
struct ListingFaults {
  int countFailsFrom = 0, listingFailsFrom = 0, listingFailsAt = 0;
  LONG onceStatus = ERROR_SUCCESS;
  int countCalls = 0, listingCalls = 0;
  int changeBefore = 0;
  void (*change)(HKEY key) = nullptr;
  const char* tooLong = nullptr;
  decltype(&RegQueryInfoKeyA) count = nullptr;
  decltype(&RegEnumKeyExA) listing = nullptr;
} g_listing;

LONG WINAPI FailingQueryInfoKeyA(HKEY key, LPSTR cls, LPDWORD clsLength, LPDWORD reserved, LPDWORD subkeys,
                                 LPDWORD maxSubkey, LPDWORD maxClass, LPDWORD values, LPDWORD maxValueName,
                                 LPDWORD maxValue, LPDWORD security, PFILETIME written) {
  if (g_listing.countFailsFrom != 0 && ++g_listing.countCalls >= g_listing.countFailsFrom) return ERROR_ACCESS_DENIED;
  return g_listing.count(key, cls, clsLength, reserved, subkeys, maxSubkey, maxClass, values, maxValueName, maxValue,
                         security, written);
}

LONG WINAPI FailingEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD length, LPDWORD reserved, LPSTR cls,
                              LPDWORD clsLength, PFILETIME written) {
  const int call = ++g_listing.listingCalls;
  if (g_listing.listingFailsFrom != 0 && call >= g_listing.listingFailsFrom) return ERROR_ACCESS_DENIED;
  if (call == g_listing.listingFailsAt) return g_listing.onceStatus;
  if (call == g_listing.changeBefore && g_listing.change != nullptr) g_listing.change(key);
  const LONG status = g_listing.listing(key, index, name, length, reserved, cls, clsLength, written);
  if (status == ERROR_SUCCESS && g_listing.tooLong != nullptr && lstrcmpiA(name, g_listing.tooLong) == 0)
    return ERROR_MORE_DATA;
  return status;
}

}  // namespace

bool PassesKeyLimit(DWORD keyBytes, DWORD replacedBytes, DWORD newBytes) {
  return keyBytes - replacedBytes + newBytes > kWin95KeyBytes;
}

bool Write::In(const char* path) const { return lstrcmpiA(key.c_str(), path) == 0; }

RefusingRegistry::RefusingRegistry(const Rules& rules)
    : rules_(rules), hook_("ADVAPI32.dll", "RegSetValueExA", reinterpret_cast<void*>(&RefusingSetValueExA)) {
  if (!hook_.installed()) return;
  g_original = reinterpret_cast<decltype(&RegSetValueExA)>(hook_.original());
  g_active = this;
}

RefusingRegistry::~RefusingRegistry() {
  if (g_active == this) g_active = nullptr;
}

std::vector<Write> RefusingRegistry::refused() const {
  std::vector<Write> result;
  std::copy_if(writes_.begin(), writes_.end(), std::back_inserter(result), [](const Write& w) { return w.Refused(); });
  return result;
}

LONG RefusingRegistry::SetValue(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                                DWORD size) {
  Write write{0, KeyPath(key), name ? name : "", type,
              data ? std::string(reinterpret_cast<const char*>(data), size) : std::string(), ERROR_SUCCESS};
  LONG result = ERROR_SUCCESS;
  const int number = static_cast<int>(writes_.size()) + 1;
  if (rules_.win9xValueLimit && size > kWin9xValueBytes) result = kValueLimitError;
  if (result == ERROR_SUCCESS && rules_.win95KeyLimit) {
    DWORD keyBytes = 0, replacedBytes = 0;
    const DWORD newBytes = static_cast<DWORD>(write.value.size()) + size;
    if (!MeasureKey(key, write.value.c_str(), &keyBytes, &replacedBytes) ||
        PassesKeyLimit(keyBytes, replacedBytes, newBytes))
      result = kKeyLimitError;
  }
  if (result == ERROR_SUCCESS &&
      (std::find(rules_.refusedNumbers.begin(), rules_.refusedNumbers.end(), number) != rules_.refusedNumbers.end() ||
       (rules_.refuse != nullptr && rules_.refuse(write))))
    result = rules_.error;
  if (result == ERROR_SUCCESS) result = g_original(key, name, reserved, type, data, size);
  write.number = number;
  write.result = result;
  writes_.push_back(write);
  return result;
}

FailingListing::FailingListing(int countFailsFrom, int listingFailsFrom, int listingFailsAt, LONG onceStatus)
    : count_("ADVAPI32.dll", "RegQueryInfoKeyA", reinterpret_cast<void*>(&FailingQueryInfoKeyA)),
      listing_("ADVAPI32.dll", "RegEnumKeyExA", reinterpret_cast<void*>(&FailingEnumKeyExA)) {
  // A hook that is not installed is never called, so its original may stay
  // null.
  g_listing = ListingFaults();
  g_listing.count = reinterpret_cast<decltype(&RegQueryInfoKeyA)>(count_.original());
  g_listing.listing = reinterpret_cast<decltype(&RegEnumKeyExA)>(listing_.original());
  g_listing.countFailsFrom = countFailsFrom;
  g_listing.listingFailsFrom = listingFailsFrom;
  g_listing.listingFailsAt = listingFailsAt;
  g_listing.onceStatus = onceStatus;
}

FailingListing::~FailingListing() { g_listing = ListingFaults(); }

void FailingListing::ChangeKeyBefore(int call, void (*change)(HKEY key)) {
  g_listing.changeBefore = call;
  g_listing.change = change;
}

void FailingListing::NameTooLong(const char* name) { g_listing.tooLong = name; }

}  // namespace refusal
