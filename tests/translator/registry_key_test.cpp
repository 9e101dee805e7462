// CRegistryKey on Wine's real registry: the one-open-key rules and how paths
// compare in the ANSI code page, value reads of every size, and the flush
// and close on destruction. Where Wine is more lenient than the old systems
// (access rights, volatile keys, data stored by a read that fails), the
// calls are recorded or answered through the import table; so is a heap
// without memory. Built twice: also run in code page 932.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller.h"
#include "code_pages.h"
#include "iat_hook.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/owners.h"
#include "registry_key.h"

namespace {

// Each test has keys of its own (tests run in parallel in one prefix).
std::string g_root, g_a, g_b;

using suite_test::RowTrace;

// The name of a value type the tables use.
const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    default: return "another type";
  }
}

void PutValue(suite_test::Caller caller, const std::string& path, const char* name, DWORD type, const void* data,
              DWORD size) {
  const auto trace = caller.Trace();
  suite::RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(key, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                                                       KEY_ALL_ACCESS, nullptr, key.put(), nullptr)));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size));
}

bool ValueExists(const std::string& path, const char* name) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put())) !=
      ERROR_SUCCESS)
    return false;
  return RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

class RegistryKey : public ::testing::Test {
 protected:
  void SetUp() override {
    // The code page in the name: the program runs in two code pages at once.
    g_root = std::string("Software\\SuiteTests\\RegistryKey\\") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::to_string(GetACP());
    g_a = g_root + "\\Alpha";
    g_b = g_root + "\\Beta";
    suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, g_root);
    const DWORD one = 1;
    PutValue(SUITE_HERE, g_a, "mark", REG_DWORD, &one, 4);
    PutValue(SUITE_HERE, g_b, "mark", REG_DWORD, &one, 4);
  }
  void TearDown() override {
    suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, g_root);
    // Its parents too when this program runs alone; in the build tree under
    // Wine the tests run at once in one prefix, where another may be about
    // to use them.
    if (!suite_test::RunsAlone()) return;
    for (const char* parent : {"Software\\SuiteTests\\RegistryKey", "Software\\SuiteTests"})
      suite_test::DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, parent);
  }
};

TEST_F(RegistryKey, SamePathInOtherCaseKeepsTheOpenKey) {
  CRegistryKey key;
  ASSERT_EQ(1, key.Open(g_a.c_str()));
  std::string upper = g_a;
  CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
  ASSERT_NE(g_a, upper);
  EXPECT_EQ(1, key.Open(upper.c_str()));
  EXPECT_EQ(1, key.Create(upper.c_str()));
  EXPECT_EQ(g_a, key.Path());
  const DWORD two = 2;
  EXPECT_EQ(1, key.SetValue("written", REG_DWORD, &two, 4));
  EXPECT_TRUE(ValueExists(g_a, "written"));
}

// The open key's path is compared by the characters of the ANSI code page:
// in 932 a double-byte character is compared whole, so its trail byte is
// never folded as a letter (0x83 0x41 and 0x83 0x61 are two characters);
// in 1252 every byte is a character of its own.
TEST_F(RegistryKey, SamePathComparesByCharactersOfTheCodePage) {
#ifdef SUITE_EXPECT_CODE_PAGE
  if (suite_test::StartedWithoutLocale() && GetACP() != SUITE_EXPECT_CODE_PAGE)
    GTEST_SKIP() << "started without LC_ALL, and the ANSI code page is " << GetACP() << ", not "
                 << SUITE_EXPECT_CODE_PAGE << " (under Wine it follows LC_ALL)";
  ASSERT_EQ(static_cast<UINT>(SUITE_EXPECT_CODE_PAGE), GetACP());
#endif
  const bool doubleByte = GetACP() == 932;
  if (!doubleByte && IsDBCSLeadByte(0x83)) GTEST_SKIP() << "code page " << GetACP();
  struct Row {
    const char* opened;
    const char* asked;
    int same932;
    int same1252;
  };
  const Row rows[] = {
      /* 0 */ {"X\x83\x41", "x\x83\x61", 0, 1},
      /* 1 */ {"X\x83\x61z", "x\x83\x61Z", 1, 1},
      /* 2 */ {"\x95\x5C" "a", "\x95\x5C" "A", 1, 1},
      /* 3 */ {"\x95\x5C\x83\x41", "\x95\x5C\x83\x61", 0, 1},
      /* 4 */ {"\x95\x5C", "\x95\x5C\x5C", 0, 0},
      // 1252 folds no letter beyond ASCII; in 932 0xC0 is a character of its
      // own and 0xE0 starts one of two bytes.
      /* 5 */ {"\xC0x", "\xE0x", 0, 0},
      // 6: only the start of the open key's path is another path.
      /* 6 */ {"Ab", "a", 0, 0},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(RowTrace("opened", rows[i].opened, "asked", rows[i].asked));
    CRegistryKey key;
    ASSERT_EQ(1, key.Create((g_root + "\\" + rows[i].opened).c_str()));
    EXPECT_EQ(doubleByte ? rows[i].same932 : rows[i].same1252, key.Open((g_root + "\\" + rows[i].asked).c_str()));
  }
}

TEST_F(RegistryKey, AnotherPathFailsWhileAKeyIsOpen) {
  CRegistryKey key;
  ASSERT_EQ(1, key.Open(g_a.c_str()));
  EXPECT_EQ(0, key.Open(g_b.c_str()));
  EXPECT_EQ(0, key.Create((g_root + "\\Gamma").c_str()));
  EXPECT_EQ(g_a, key.Path());
  EXPECT_TRUE(key.IsOpen());
  const DWORD two = 2;
  EXPECT_EQ(1, key.SetValue("written", REG_DWORD, &two, 4));
  EXPECT_TRUE(ValueExists(g_a, "written"));
  EXPECT_FALSE(ValueExists(g_b, "written"));
  // The refused create made nothing.
  suite::RegKey probe;
  EXPECT_NE(ERROR_SUCCESS, suite::KeepIfSucceeded(probe, RegOpenKeyExA(HKEY_LOCAL_MACHINE, (g_root + "\\Gamma").c_str(),
                                                                       0, KEY_READ, probe.put())));
}

TEST_F(RegistryKey, FailedOpenLeavesItClosedAndTheNextOpenWorks) {
  CRegistryKey key;
  const std::string missing = g_root + "\\Missing";
  EXPECT_EQ(0, key.Open(missing.c_str()));
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(missing, key.Path());
  EXPECT_EQ(1, key.Open(g_b.c_str())) << suite_test::StatusText(key.LastStatus());
  EXPECT_EQ(g_b, key.Path());
  DWORD mark = 0;
  EXPECT_EQ(1, key.QueryDword("mark", &mark)) << suite_test::StatusText(key.LastStatus());
  EXPECT_EQ(1u, mark);
}

// The results stay 1 or 0; what a failure stood for stays with the handle.
TEST_F(RegistryKey, TheLastStatusSaysWhatAFailureStoodFor) {
  CRegistryKey key;
  EXPECT_EQ(ERROR_SUCCESS, key.LastStatus());
  DWORD value = 0;
  EXPECT_EQ(0, key.QueryDword("mark", &value));
  EXPECT_EQ(ERROR_INVALID_HANDLE, key.LastStatus()) << suite_test::StatusText(key.LastStatus());
  EXPECT_EQ(0, key.Open((g_root + "\\Missing").c_str()));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.LastStatus()) << suite_test::StatusText(key.LastStatus());
  ASSERT_EQ(1, key.Open(g_a.c_str())) << suite_test::StatusText(key.LastStatus());
  EXPECT_EQ(ERROR_SUCCESS, key.LastStatus());
  EXPECT_EQ(0, key.QueryDword("absent", &value));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.LastStatus()) << suite_test::StatusText(key.LastStatus());
  unsigned char small[2];
  DWORD size = sizeof small;
  EXPECT_EQ(0, key.QueryValue("mark", small, &size));
  EXPECT_EQ(ERROR_MORE_DATA, key.LastStatus()) << suite_test::StatusText(key.LastStatus());
  EXPECT_EQ(1, key.Close());
  EXPECT_EQ(ERROR_SUCCESS, key.LastStatus());
}

TEST_F(RegistryKey, CloseTwiceGivesZeroTheSecondTimeAndKeepsThePath) {
  CRegistryKey key;
  EXPECT_EQ(0, key.Close());
  ASSERT_EQ(1, key.Open(g_a.c_str()));
  EXPECT_EQ(1, key.Close());
  EXPECT_EQ(0, key.Close());
  EXPECT_EQ(g_a, key.Path());
  // Value operations without an open key fail.
  DWORD value = 0xbdbdbdbd;
  const DWORD two = 2;
  CString text("sentinel");
  EXPECT_EQ(0, key.QueryDword("mark", &value));
  EXPECT_EQ(0xbdbdbdbdu, value);
  EXPECT_EQ(0, key.QueryString("mark", &text));
  EXPECT_STREQ("sentinel", text);
  EXPECT_EQ(0, key.SetValue("mark", REG_DWORD, &two, 4));
}

TEST_F(RegistryKey, CreateOpensAnExistingKeyOrMakesANewOne) {
  CRegistryKey existing;
  ASSERT_EQ(1, existing.Create(g_a.c_str())) << suite_test::StatusText(existing.LastStatus());
  DWORD mark = 0;
  EXPECT_EQ(1, existing.QueryDword("mark", &mark));
  EXPECT_EQ(1u, mark);
  const std::string fresh = g_root + "\\Fresh\\Deeper";
  CRegistryKey created;
  ASSERT_EQ(1, created.Create(fresh.c_str())) << suite_test::StatusText(created.LastStatus());
  EXPECT_EQ(1, created.SetValue("v", REG_BINARY, "xy", 2)) << suite_test::StatusText(created.LastStatus());
  EXPECT_EQ(1, created.Close());
  EXPECT_TRUE(ValueExists(fresh, "v"));
}

// RegQueryValueExA as some systems answer a buffer too small for the data:
// the part that fits is stored before ERROR_MORE_DATA (Wine stores none).
// With g_grownData set, another program gives the value that data right
// after the first question for its size.
bool g_storePart = false;
const std::string* g_grownData = nullptr;
void* g_realQueryValue = nullptr;
LONG WINAPI StoringPartQueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  const auto real = reinterpret_cast<decltype(&RegQueryValueExA)>(g_realQueryValue);
  if (g_grownData != nullptr && data == nullptr) {
    const LONG status = real(key, name, reserved, type, data, size);
    RegSetValueExA(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(g_grownData->data()),
                   static_cast<DWORD>(g_grownData->size()));
    g_grownData = nullptr;
    return status;
  }
  if (!g_storePart || data == nullptr || size == nullptr) return real(key, name, reserved, type, data, size);
  BYTE whole[2048];
  DWORD wholeSize = sizeof whole;
  const LONG status = real(key, name, reserved, type, whole, &wholeSize);
  if (status != ERROR_SUCCESS) return status;
  const DWORD stored = wholeSize < *size ? wholeSize : *size;
  memcpy(data, whole, stored);
  const LONG answer = wholeSize > *size ? ERROR_MORE_DATA : ERROR_SUCCESS;
  *size = wholeSize;
  return answer;
}

// A subkey made through the parent's own handle: below a parent that was
// removed since it was opened nothing is made, and the parent not again.
TEST_F(RegistryKey, CreateSubkeyMakesNothingBelowARemovedParent) {
  CRegistryKey parent, child;
  EXPECT_EQ(0, child.CreateSubkey(parent, "Data"));
  EXPECT_EQ(ERROR_INVALID_HANDLE, child.LastStatus()) << suite_test::StatusText(child.LastStatus());
  ASSERT_EQ(1, parent.Open(g_a.c_str()));
  ASSERT_EQ(1, child.CreateSubkey(parent, "Data")) << suite_test::StatusText(child.LastStatus());
  EXPECT_EQ(g_a + "\\Data", child.Path());
  const DWORD two = 2;
  EXPECT_EQ(1, child.SetValue("written", REG_DWORD, &two, 4));
  EXPECT_EQ(1, child.Close());
  EXPECT_TRUE(ValueExists(g_a + "\\Data", "written"));
  // Another program removes the parent while it is open.
  suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, g_a);
  EXPECT_EQ(0, child.CreateSubkey(parent, "Data"));
  EXPECT_EQ(ERROR_KEY_DELETED, child.LastStatus()) << suite_test::StatusText(child.LastStatus());
  EXPECT_FALSE(child.IsOpen());
  suite::RegKey probe;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, suite::KeepIfSucceeded(probe, RegOpenKeyExA(HKEY_LOCAL_MACHINE, g_a.c_str(), 0,
                                                                              KEY_READ, probe.put())));
}

TEST_F(RegistryKey, QueryDwordTakesAtMostFourBytes) {
  struct Row {
    DWORD type;
    std::vector<unsigned char> data;  // empty with missing: no value at all
    bool missing;
    int result;
    DWORD value;
  };
  const Row rows[] = {
      {REG_DWORD, {0x78, 0x56, 0x34, 0x12}, false, 1, 0x12345678},
      {REG_BINARY, {0x34, 0x12}, false, 1, 0xbdbd1234},  // only the low two bytes
      {REG_BINARY, {0x56, 0x34, 0x12}, false, 1, 0xbd123456},
      {REG_BINARY, {}, false, 1, 0xbdbdbdbd},
      {REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}, false, 0, 0xbdbdbdbd},
      {REG_SZ, {'1', '2', '3', 0}, false, 1, 3355185},  // types are not looked at
      {REG_SZ, {'1', '2', '3', '4', 0}, false, 0, 0xbdbdbdbd},
      {REG_DWORD, {}, true, 0, 0xbdbdbdbd},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const std::string data(rows[i].data.begin(), rows[i].data.end());
    SCOPED_TRACE(RowTrace("type", TypeName(rows[i].type), "data", data, "missing", rows[i].missing));
    const std::string name = "number" + std::to_string(i);
    if (!rows[i].missing)
      PutValue(SUITE_HERE, g_a, name.c_str(), rows[i].type, rows[i].data.data(),
               static_cast<DWORD>(rows[i].data.size()));
    CRegistryKey key;
    ASSERT_EQ(1, key.Open(g_a.c_str()));
    iat::Replacement query("ADVAPI32.dll", "RegQueryValueExA", reinterpret_cast<void*>(&StoringPartQueryValue));
    g_realQueryValue = query.original();
    ASSERT_TRUE(query.installed());
    for (const bool storePart : {false, true}) {
      SCOPED_TRACE(storePart ? "a system that stores the part that fits" : "Wine");
      g_storePart = storePart;
      DWORD value = 0xbdbdbdbd;
      EXPECT_EQ(rows[i].result, key.QueryDword(name.c_str(), &value));
      EXPECT_EQ(rows[i].value, value);
    }
    g_storePart = false;
  }
}

TEST_F(RegistryKey, QueryStringTakesAtMost1023Characters) {
  struct Row {
    DWORD type;
    std::string data;  // stored as given, terminator included when wanted
    int result;
    std::string text;
  };
  const std::string c1023(1023, 'q'), c1024(1024, 'q');
  const Row rows[] = {
      {REG_SZ, c1023 + '\0', 1, c1023},
      {REG_SZ, c1024 + '\0', 0, "sentinel"},
      {REG_SZ, std::string(), 1, ""},
      {REG_BINARY, "abc", 1, "abc"},           // no NUL: ends where the data ends
      {REG_BINARY, c1024, 1, c1024},           // 1024 bytes without a NUL
      {REG_SZ, std::string("ab\0cd\0", 6), 1, "ab"},
      {REG_DWORD, std::string("\x41\x42\x00\x00", 4), 1, "AB"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(RowTrace("type", TypeName(rows[i].type), "data", rows[i].data));
    const std::string name = "text" + std::to_string(i);
    PutValue(SUITE_HERE, g_a, name.c_str(), rows[i].type, rows[i].data.data(), static_cast<DWORD>(rows[i].data.size()));
    CRegistryKey key;
    ASSERT_EQ(1, key.Open(g_a.c_str()));
    CString text("sentinel");
    EXPECT_EQ(rows[i].result, key.QueryString(name.c_str(), &text));
    EXPECT_EQ(rows[i].text, std::string(text));
  }
  CRegistryKey key;
  ASSERT_EQ(1, key.Open(g_a.c_str()));
  CString text("sentinel");
  EXPECT_EQ(0, key.QueryString("absent", &text));
  EXPECT_STREQ("sentinel", text);
}

TEST_F(RegistryKey, QueryValueReportsTheSizeNeededAndLeavesTheBufferAlone) {
  const char data[] = "0123456789";
  PutValue(SUITE_HERE, g_a, "raw", REG_BINARY, data, 10);
  iat::Replacement query("ADVAPI32.dll", "RegQueryValueExA", reinterpret_cast<void*>(&StoringPartQueryValue));
  g_realQueryValue = query.original();
  ASSERT_TRUE(query.installed());
  for (const bool storePart : {false, true}) {
    SCOPED_TRACE(storePart ? "a system that stores the part that fits" : "Wine");
    g_storePart = storePart;
    CRegistryKey key;
    ASSERT_EQ(1, key.Open(g_a.c_str()));
    unsigned char buffer[12];
    memset(buffer, 0xbd, sizeof buffer);
    DWORD size = 4;
    EXPECT_EQ(0, key.QueryValue("raw", buffer, &size));
    EXPECT_EQ(10u, size);
    for (size_t i = 0; i < sizeof buffer; ++i) EXPECT_EQ(0xbd, buffer[i]) << "byte " << i;
    size = sizeof buffer;
    EXPECT_EQ(1, key.QueryValue("raw", buffer, &size));
    EXPECT_EQ(10u, size);
    EXPECT_EQ(0, memcmp(buffer, data, 10));
    EXPECT_EQ(0xbd, buffer[10]);
  }
  g_storePart = false;
}

// Another program changes the value between the question for its size and
// the read: data that no longer fits fails as any too large data does (the
// size needed, the buffer untouched, also where the system stores the part
// that fits); data that still fits is read whole.
TEST_F(RegistryKey, QueryValueOfAValueChangedBetweenSizeAndRead) {
  struct Row {
    std::string grown;
    int result;
    LONG status;
  };
  const Row rows[] = {
      /* 0 */ {"0123456789abcdefghij", 0, ERROR_MORE_DATA},  // past the capacity of 12
      /* 1 */ {"0123456789abc", 0, ERROR_MORE_DATA},         // one byte past it
      /* 2 */ {"0123456789ab", 1, ERROR_SUCCESS},            // the whole capacity
      /* 3 */ {"01234", 1, ERROR_SUCCESS},                   // smaller than it was
  };
  iat::Replacement query("ADVAPI32.dll", "RegQueryValueExA", reinterpret_cast<void*>(&StoringPartQueryValue));
  g_realQueryValue = query.original();
  ASSERT_TRUE(query.installed());
  g_storePart = true;
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(RowTrace("grown", rows[i].grown));
    PutValue(SUITE_HERE, g_a, "raw", REG_BINARY, "0123456789", 10);
    CRegistryKey key;
    ASSERT_EQ(1, key.Open(g_a.c_str()));
    unsigned char buffer[16];
    memset(buffer, 0xbd, sizeof buffer);
    DWORD size = 12;
    g_grownData = &rows[i].grown;
    EXPECT_EQ(rows[i].result, key.QueryValue("raw", buffer, &size));
    EXPECT_EQ(nullptr, g_grownData) << "the value changed between the calls";
    g_grownData = nullptr;
    EXPECT_EQ(rows[i].status, key.LastStatus()) << suite_test::StatusText(key.LastStatus());
    EXPECT_EQ(rows[i].grown.size(), size);
    const size_t read = rows[i].result ? rows[i].grown.size() : 0;
    EXPECT_EQ(0, memcmp(buffer, rows[i].grown.data(), read));
    for (size_t b = read; b < sizeof buffer; ++b) EXPECT_EQ(0xbd, buffer[b]) << "byte " << b;
  }
  g_storePart = false;
}

// The open and create calls as the handle makes them. Wine grants any access
// mask and keeps a volatile key until the prefix's server ends, so a
// narrower right or volatile keys (whose migrated data would vanish at the
// next start of Windows) would pass every other test.
struct KeyCall {
  char kind;  // 'O' open, 'C' create
  HKEY root;
  std::string path;
  DWORD options;
  REGSAM access;
  bool classGiven;
  bool securityGiven;
};
std::vector<KeyCall> g_keyCalls;
void* g_realOpenKey = nullptr;
void* g_realCreateKey = nullptr;

LONG WINAPI RecordOpenKey(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key) {
  g_keyCalls.push_back({'O', root, path ? path : "(null)", options, access, false, false});
  return reinterpret_cast<decltype(&RegOpenKeyExA)>(g_realOpenKey)(root, path, options, access, key);
}

LONG WINAPI RecordCreateKey(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                            LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition) {
  g_keyCalls.push_back({'C', root, path ? path : "(null)", options, access, keyClass != nullptr, security != nullptr});
  return reinterpret_cast<decltype(&RegCreateKeyExA)>(g_realCreateKey)(root, path, reserved, keyClass, options, access,
                                                                      security, key, disposition);
}

// Records the key handle's opens and creates while it lives.
class KeyCallRecorder {
 public:
  KeyCallRecorder() {
    g_realOpenKey = open_.original();
    g_realCreateKey = create_.original();
    g_keyCalls.clear();
  }
  bool installed() const { return open_.installed() && create_.installed(); }

 private:
  iat::Replacement open_{"ADVAPI32.dll", "RegOpenKeyExA", reinterpret_cast<void*>(&RecordOpenKey)};
  iat::Replacement create_{"ADVAPI32.dll", "RegCreateKeyExA", reinterpret_cast<void*>(&RecordCreateKey)};
};

TEST_F(RegistryKey, OpensAndCreatesForFullAccessAndKeepsKeysAcrossRestarts) {
  struct Row {
    bool create;
    const char* below;  // below the test's root
  };
  const Row rows[] = {
      /* 0 */ {false, "Alpha"},
      /* 1 */ {true, "Alpha"},         // exists: opened
      /* 2 */ {true, "Fresh\\Deeper"},  // made
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(RowTrace("create", rows[i].create, "below", rows[i].below));
    const std::string path = g_root + "\\" + rows[i].below;
    CRegistryKey key;
    int result = 0;
    {
      KeyCallRecorder recorder;
      ASSERT_TRUE(recorder.installed());
      result = rows[i].create ? key.Create(path.c_str()) : key.Open(path.c_str());
    }
    EXPECT_EQ(1, result) << suite_test::StatusText(key.LastStatus());
    ASSERT_EQ(1u, g_keyCalls.size());
    const KeyCall& call = g_keyCalls[0];
    EXPECT_EQ(rows[i].create ? 'C' : 'O', call.kind);
    EXPECT_EQ(HKEY_LOCAL_MACHINE, call.root);
    EXPECT_EQ(path, call.path);
    EXPECT_EQ(static_cast<REGSAM>(KEY_ALL_ACCESS), call.access) << suite_test::Shown(suite_test::Hex(call.access));
    // REG_OPTION_NON_VOLATILE is 0, the only option an open may pass too.
    EXPECT_EQ(static_cast<DWORD>(REG_OPTION_NON_VOLATILE), call.options)
        << suite_test::Shown(suite_test::Hex(call.options));
    EXPECT_FALSE(call.classGiven);
    EXPECT_FALSE(call.securityGiven);
  }
}

// A handle that has no key open, never or no longer, reads and writes
// nothing: each value operation gives 0, says ERROR_INVALID_HANDLE and leaves
// its output as it was. The closed handle's old key is gone, and a key
// opened after it may well get the same handle value; nothing may reach it.
TEST_F(RegistryKey, WithoutAnOpenKeyValuesAreNeitherReadNorWritten) {
  enum Op { kQueryValue, kQueryDword, kQueryString, kSetValue, kSubkeyCount, kEnumSubkey };
  const char* const names[] = {"QueryValue", "QueryDword", "QueryString", "SetValue", "QuerySubkeyCount",
                               "EnumSubkey"};
  PutValue(SUITE_HERE, g_b, "text", REG_SZ, "beta", 5);
  // Beta has a value and a subkey for every read to find through a stale handle.
  PutValue(SUITE_HERE, g_b + "\\Child", "mark", REG_DWORD, "\1\0\0\0", 4);
  for (const bool everOpened : {false, true}) {
    for (int op = kQueryValue; op <= kEnumSubkey; ++op) {
      SCOPED_TRACE(RowTrace("operation", names[op], "everOpened", everOpened));
      CRegistryKey closed;
      if (everOpened) {
        ASSERT_EQ(1, closed.Open(g_a.c_str()));
        ASSERT_EQ(1, closed.Close());
      }
      CRegistryKey other;  // open on Beta while the first has none
      ASSERT_EQ(1, other.Open(g_b.c_str()));

      unsigned char buffer[8];
      memset(buffer, 0xbd, sizeof buffer);
      DWORD size = sizeof buffer;
      DWORD number = 0xbdbdbdbd;
      CString text("sentinel");
      char name[16];
      memset(name, 0xbd, sizeof name);
      const DWORD two = 2;
      int result = -1;
      switch (op) {
        case kQueryValue: result = closed.QueryValue("mark", buffer, &size); break;
        case kQueryDword: result = closed.QueryDword("mark", &number); break;
        case kQueryString: result = closed.QueryString("text", &text); break;
        case kSetValue: result = closed.SetValue("written", REG_DWORD, &two, 4); break;
        case kSubkeyCount: result = closed.QuerySubkeyCount(&number); break;
        case kEnumSubkey: result = closed.EnumSubkey(0, name, sizeof name); break;
      }
      EXPECT_EQ(0, result);
      EXPECT_EQ(ERROR_INVALID_HANDLE, closed.LastStatus()) << suite_test::StatusText(closed.LastStatus());
      EXPECT_FALSE(closed.IsOpen());
      for (size_t b = 0; b < sizeof buffer; ++b) EXPECT_EQ(0xbd, buffer[b]) << "buffer byte " << b;
      EXPECT_EQ(sizeof buffer, size);
      EXPECT_EQ(0xbdbdbdbdu, number);
      EXPECT_STREQ("sentinel", text);
      for (size_t b = 0; b < sizeof name; ++b) EXPECT_EQ(static_cast<char>(0xbd), name[b]) << "name byte " << b;
      EXPECT_FALSE(ValueExists(g_a, "written"));
      EXPECT_FALSE(ValueExists(g_b, "written"));
    }
  }
}

// The process heap as the framework's text sees it: refused while set.
bool g_heapRefused = false;
void* g_realHeapAlloc = nullptr;
LPVOID WINAPI RefusingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (g_heapRefused) return nullptr;
  return reinterpret_cast<decltype(&HeapAlloc)>(g_realHeapAlloc)(heap, flags, bytes);
}

// Without memory for the copy of its path, the handle's path is empty, which
// would name the root key itself: the open and the creates make no registry
// call and fail. A text read without memory for the text fails too, unless
// the text is empty. Once memory is back, the handle works as before.
TEST_F(RegistryKey, WithoutMemoryNothingIsOpenedAndNoTextIsRead) {
  PutValue(SUITE_HERE, g_a, "text", REG_SZ, "alpha", 6);
  PutValue(SUITE_HERE, g_a, "empty", REG_SZ, "", 0);
  iat::Replacement heap("KERNEL32.dll", "HeapAlloc", reinterpret_cast<void*>(&RefusingHeapAlloc));
  ASSERT_TRUE(heap.installed());
  g_realHeapAlloc = heap.original();

  CRegistryKey parent;
  ASSERT_EQ(1, parent.Open(g_b.c_str()));
  for (const char* kind : {"Open", "Create", "CreateSubkey"}) {
    SCOPED_TRACE(kind);
    const std::string open = kind;
    const std::string path = g_root + (open == "Open" ? "\\Alpha" : "\\Made");
    CRegistryKey key;
    int result = -1;
    {
      KeyCallRecorder recorder;
      ASSERT_TRUE(recorder.installed());
      g_heapRefused = true;
      if (open == "Open") result = key.Open(path.c_str());
      if (open == "Create") result = key.Create(path.c_str());
      if (open == "CreateSubkey") result = key.CreateSubkey(parent, "Made");
      g_heapRefused = false;
    }
    EXPECT_EQ(0, result);
    EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, key.LastStatus()) << suite_test::StatusText(key.LastStatus());
    EXPECT_FALSE(key.IsOpen());
    for (const KeyCall& call : g_keyCalls) {
      ADD_FAILURE() << "a registry call with the path " << suite_test::Shown(call.path);
    }
    EXPECT_EQ(1, key.Open(g_a.c_str())) << suite_test::StatusText(key.LastStatus());
    EXPECT_EQ(g_a, key.Path());
  }

  struct Row {
    const char* value;
    int result;
    LONG status;
  };
  const Row rows[] = {
      /* 0 */ {"text", 0, ERROR_NOT_ENOUGH_MEMORY},
      /* 1 */ {"empty", 1, ERROR_SUCCESS},  // an empty text needs no memory
  };
  CRegistryKey key;
  ASSERT_EQ(1, key.Open(g_a.c_str()));
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(RowTrace("value", rows[i].value));
    CString text("sentinel");
    g_heapRefused = true;
    const int result = key.QueryString(rows[i].value, &text);
    g_heapRefused = false;
    EXPECT_EQ(rows[i].result, result);
    EXPECT_EQ(rows[i].status, key.LastStatus()) << suite_test::StatusText(key.LastStatus());
    EXPECT_STREQ("", text) << "the old text is gone either way";
  }
  CString text;
  EXPECT_EQ(1, key.QueryString("text", &text));
  EXPECT_STREQ("alpha", text);

  // An empty path needs no memory either: it is no refused copy, and it
  // opens the root key itself.
  CRegistryKey root;
  g_heapRefused = true;
  const int rootResult = root.Open("");
  g_heapRefused = false;
  EXPECT_EQ(1, rootResult) << suite_test::StatusText(root.LastStatus());
  EXPECT_TRUE(root.IsOpen());
  EXPECT_STREQ("", root.Path());
}

// Flush and close calls, in order, with their handles.
std::vector<std::pair<char, HKEY>> g_calls;
void* g_realFlush = nullptr;
void* g_realClose = nullptr;
LONG WINAPI CountingFlush(HKEY key) {
  g_calls.push_back({'F', key});
  return reinterpret_cast<LONG(WINAPI*)(HKEY)>(g_realFlush)(key);
}
LONG WINAPI CountingClose(HKEY key) {
  g_calls.push_back({'C', key});
  return reinterpret_cast<LONG(WINAPI*)(HKEY)>(g_realClose)(key);
}

TEST_F(RegistryKey, DestructionFlushesAndClosesTheOpenKey) {
  iat::Replacement flush("ADVAPI32.dll", "RegFlushKey", reinterpret_cast<void*>(&CountingFlush));
  iat::Replacement close("ADVAPI32.dll", "RegCloseKey", reinterpret_cast<void*>(&CountingClose));
  ASSERT_TRUE(flush.installed());
  ASSERT_TRUE(close.installed());
  g_realFlush = flush.original();
  g_realClose = close.original();
  g_calls.clear();
  {
    CRegistryKey key;
    ASSERT_EQ(1, key.Open(g_a.c_str()));
    const DWORD seven = 7;
    ASSERT_EQ(1, key.SetValue("late", REG_DWORD, &seven, 4));
  }
  ASSERT_EQ(2u, g_calls.size());
  EXPECT_EQ('F', g_calls[0].first);
  EXPECT_EQ('C', g_calls[1].first);
  EXPECT_EQ(g_calls[0].second, g_calls[1].second);
  EXPECT_NE(nullptr, g_calls[0].second);
  // The handle is really gone, and the value was kept.
  DWORD size = 0;
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(g_calls[0].second, "late", nullptr, nullptr, nullptr, &size));
  EXPECT_TRUE(ValueExists(g_a, "late"));
  // A handle destroyed without an open key closes nothing.
  g_calls.clear();
  { CRegistryKey idle; }
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
