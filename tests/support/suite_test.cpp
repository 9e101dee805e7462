// Test support beyond the rig: system folders, status names, registry trees
// and the dialogs a process shows.
#include "suite_test.h"

#include <gtest/gtest.h>

#include <cstring>

#include "suitelib/owners.h"
#include "version_query.h"

namespace suite_test {

std::string SystemDir() {
  char path[MAX_PATH];
  GetSystemDirectoryA(path, sizeof path);
  return path;
}

std::string TempDir() {
  char path[MAX_PATH];
  GetTempPathA(sizeof path, path);
  return path;
}

std::string StatusText(LONG status) {
  struct Name {
    LONG status;
    const char* name;
  };
  static const Name kNames[] = {
      {ERROR_SUCCESS, "ERROR_SUCCESS"},
      {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"},
      {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},
      {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
      {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE"},
      {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY"},
      {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
      {ERROR_MORE_DATA, "ERROR_MORE_DATA"},
      {ERROR_NO_MORE_ITEMS, "ERROR_NO_MORE_ITEMS"},
      {ERROR_KEY_DELETED, "ERROR_KEY_DELETED"},
      {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},
      {ERROR_ALREADY_EXISTS, "ERROR_ALREADY_EXISTS"},
  };
  for (const Name& known : kNames) {
    if (known.status == status) return known.name;
  }
  return "status " + std::to_string(status);
}

void FlushProfileCache() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr); }

HANDLE StartThread(LPTHREAD_START_ROUTINE function, void* parameter) {
  DWORD id = 0;
  return CreateThread(nullptr, 0, function, parameter, 0, &id);
}

bool HandleIsOpen(HANDLE handle) {
  suite::KernelHandle copy;
  return DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), copy.put(), 0, FALSE,
                         DUPLICATE_SAME_ACCESS) != FALSE;
}

bool On95Family() {
  return releases::QueryVersion().dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

namespace {

// The registry's UTF-16 calls, looked up on NT only: 95 to ME have them as
// stubs that fail, and a test program imports no wide function, so that it
// loads there and the import check holds it to what those releases have.
// Their registry holds names in the ANSI code page only, so the ANSI calls
// reach every key there.
struct WideRegistryCalls {
  decltype(&RegOpenKeyExW) open = nullptr;
  decltype(&RegEnumKeyExW) enumerate = nullptr;
  decltype(&RegDeleteKeyW) remove = nullptr;
  decltype(&RegCreateKeyExW) create = nullptr;
};

const WideRegistryCalls* WideRegistry() {
  static const WideRegistryCalls calls = [] {
    WideRegistryCalls found;
    if (On95Family()) return found;
    found.open = LoadedFunction<decltype(&RegOpenKeyExW)>("advapi32.dll", "RegOpenKeyExW");
    found.enumerate = LoadedFunction<decltype(&RegEnumKeyExW)>("advapi32.dll", "RegEnumKeyExW");
    found.remove = LoadedFunction<decltype(&RegDeleteKeyW)>("advapi32.dll", "RegDeleteKeyW");
    found.create = LoadedFunction<decltype(&RegCreateKeyExW)>("advapi32.dll", "RegCreateKeyExW");
    return found;
  }();
  return calls.open && calls.enumerate && calls.remove && calls.create ? &calls : nullptr;
}

// Deletes the subkeys of an open key depth first, by one form of the calls,
// each below its opened parent by its name alone (no call is given a path
// longer than a name). Always the first subkey, as each one goes; a subkey
// that cannot be deleted ends the loop.
template <typename Char, typename Open, typename Enumerate, typename Remove>
void DeleteSubkeys(HKEY key, Open open, Enumerate enumerate, Remove remove) {
  for (;;) {
    Char name[512];
    DWORD length = 512;
    if (enumerate(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    {
      suite::RegKey child;
      if (suite::KeepIfSucceeded(child, open(key, name, 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, child.put())) ==
          ERROR_SUCCESS)
        DeleteSubkeys<Char>(child.get(), open, enumerate, remove);
    }
    if (remove(key, name) != ERROR_SUCCESS) break;
  }
}

}  // namespace

void DeleteRegistryTree(HKEY root, const std::string& path) {
  const WideRegistryCalls* wide = WideRegistry();
  const REGSAM access = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
  suite::RegKey key;
  if (wide == nullptr) {
    if (suite::KeepIfSucceeded(key, RegOpenKeyExA(root, path.c_str(), 0, access, key.put())) == ERROR_SUCCESS)
      DeleteSubkeys<char>(key.get(), &RegOpenKeyExA, &RegEnumKeyExA, &RegDeleteKeyA);
    key.reset();
    RegDeleteKeyA(root, path.c_str());
    return;
  }
  // On NT through the UTF-16 calls: a subkey whose name the ANSI code page
  // cannot hold (another code page's characters, which list as '?') could
  // never be opened by its ANSI name, and a loop over the first name would
  // never end.
  std::wstring widePath(path.size() + 1, L'\0');
  const int length =
      MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &widePath[0], static_cast<int>(widePath.size()));
  if (length <= 0) return;
  widePath.resize(static_cast<size_t>(length - 1));
  if (suite::KeepIfSucceeded(key, wide->open(root, widePath.c_str(), 0, access, key.put())) == ERROR_SUCCESS)
    DeleteSubkeys<wchar_t>(key.get(), wide->open, wide->enumerate, wide->remove);
  key.reset();
  wide->remove(root, widePath.c_str());
}

void DeleteKeyIfEmpty(HKEY root, const std::string& path) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, key.put())) != ERROR_SUCCESS)
    return;
  DWORD subkeys = 1, values = 1;
  const LONG status = RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                       nullptr, nullptr, nullptr, nullptr);
  key.reset();
  if (status == ERROR_SUCCESS && subkeys == 0 && values == 0) RegDeleteKeyA(root, path.c_str());
}

std::string InAnsiCodePage(const std::wstring& text) {
  if (text.empty()) return std::string();
  std::string ansi(text.size() * 2, '\0');
  BOOL lost = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &ansi[0],
                                         static_cast<int>(ansi.size()), nullptr, &lost);
  if (length <= 0 || lost) return std::string();
  ansi.resize(static_cast<size_t>(length));
  // A best fit (a full-width digit as an ASCII one) is no hold: the text
  // must come back as it was.
  std::wstring back(text.size() + 1, L'\0');
  const int backLength =
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, &back[0], static_cast<int>(back.size()));
  if (backLength <= 0 || static_cast<size_t>(backLength) != text.size() || back.compare(0, text.size(), text) != 0)
    return std::string();
  return ansi;
}

bool CreateWideSubkey(const std::string& parent, const std::wstring& name, suite::RegKey* key) {
  const WideRegistryCalls* wide = WideRegistry();
  if (wide == nullptr) {
    // Below the opened parent, by the name alone: Wine's ANSI calls take
    // no path longer than MAX_PATH, and a name may have 255 characters.
    const std::string ansi = InAnsiCodePage(name);
    if (ansi.empty()) return false;
    suite::RegKey above;
    if (suite::KeepIfSucceeded(above, RegCreateKeyExA(HKEY_LOCAL_MACHINE, parent.c_str(), 0, nullptr, 0,
                                                      KEY_ALL_ACCESS, nullptr, above.put(), nullptr)) != ERROR_SUCCESS)
      return false;
    return suite::KeepIfSucceeded(*key, RegCreateKeyExA(above.get(), ansi.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                        nullptr, key->put(), nullptr)) == ERROR_SUCCESS;
  }
  const std::wstring path = std::wstring(parent.begin(), parent.end()) + L"\\" + name;
  return suite::KeepIfSucceeded(*key, wide->create(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                   nullptr, key->put(), nullptr)) == ERROR_SUCCESS;
}

bool ZoneSetByTheBuild() {
  char zone[2];
  return OnWine() && (GetEnvironmentVariableA("TZ", zone, sizeof zone) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND);
}

bool AloneInThisProcess() {
  const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
  if (tests.test_to_run_count() == 1) return true;
  const ::testing::TestInfo& test = *tests.current_test_info();
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) {
    ADD_FAILURE() << "the program's own path is unknown";
    return false;
  }
  std::string output;
  const std::string filter = std::string(test.test_suite_name()) + "." + test.name();
  const DWORD code = RunProgram(self, "--gtest_filter=" + filter, 120000, &output);
  EXPECT_EQ(0u, code) << "run alone in a process of its own:\n" << output;
  return false;
}

namespace {

struct DialogSearch {
  DWORD processId;
  const char* phrase;
  HWND dialog;
  std::string texts;
};

BOOL CALLBACK AddText(HWND window, LPARAM context) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  reinterpret_cast<DialogSearch*>(context)->texts += std::string(text) + "\n";
  return TRUE;
}

BOOL CALLBACK FindDialog(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<DialogSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[64] = "";
  GetClassNameA(window, className, sizeof className);
  if (owner != search->processId || std::strcmp(className, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  search->texts.clear();
  AddText(window, context);
  EnumChildWindows(window, AddText, context);
  if (search->phrase && search->texts.find(search->phrase) == std::string::npos) return TRUE;
  search->dialog = window;
  return FALSE;
}

}  // namespace

HWND VisibleDialogOf(DWORD processId, const char* phrase, std::string* texts) {
  DialogSearch search{processId, phrase, nullptr, std::string()};
  EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
  if (texts) *texts = search.dialog ? search.texts : std::string();
  return search.dialog;
}

}  // namespace suite_test
