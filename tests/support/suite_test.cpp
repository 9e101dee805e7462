// Test support beyond the rig: system folders, status names, registry trees
// and the dialogs a process shows.
#include "suite_test.h"

#include <gtest/gtest.h>

#include <cstring>

#include "suitelib/owners.h"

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

namespace {

// Deletes the subkeys of root\path depth first, then the key itself.
void DeleteWideTree(HKEY root, const std::wstring& path) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExW(root, path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE,
                                                key.put())) == ERROR_SUCCESS) {
    // Always the first subkey, as each one goes; a subkey that cannot be
    // deleted ends the loop.
    for (;;) {
      wchar_t name[256];
      DWORD length = 256;
      if (RegEnumKeyExW(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      const std::wstring child = path + L"\\" + std::wstring(name, length);
      DeleteWideTree(root, child);
      if (RegDeleteKeyW(root, child.c_str()) != ERROR_SUCCESS) break;
    }
  }
}

}  // namespace

void DeleteRegistryTree(HKEY root, const std::string& path) {
  // Through the UTF-16 calls: a subkey whose name the ANSI code page cannot
  // hold (another code page's characters, which list as '?') could never
  // be opened by its ANSI name, and a loop over the first name would never
  // end.
  std::wstring wide(path.size() + 1, L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  if (length <= 0) return;
  wide.resize(static_cast<size_t>(length - 1));
  DeleteWideTree(root, wide);
  RegDeleteKeyW(root, wide.c_str());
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

bool CreateWideSubkey(const std::string& parent, const std::wstring& name, suite::RegKey* key) {
  const std::wstring path = std::wstring(parent.begin(), parent.end()) + L"\\" + name;
  return suite::KeepIfSucceeded(*key, RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                                      KEY_ALL_ACCESS, nullptr, key->put(), nullptr)) == ERROR_SUCCESS;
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
