// Registry value helpers and the time stamps on the real registry. Each
// test keeps to a scratch key of its own below HKCU, removed before and
// after; the stamps write their fixed HKLM values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "caller.h"
#include "iat_hook.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/owners.h"
#include "suitelib/registry.h"
#include "suitelib/registry_rules.h"

namespace {

const char kRoot[] = "Software\\LibOneRegistryTest";

// The raw value as stored: type and data bytes, a text without the NUL
// that the ANSI form adds to one stored without it (the wide form would give
// the bytes as stored, but 95 to ME have it only as a stub that fails).
struct Stored {
  bool found = false;
  DWORD type = 0;
  std::string data;
};

Stored ReadStored(HKEY root, const std::string& key, const char* value) {
  Stored s;
  suite::RegKey k;
  if (suite::KeepIfSucceeded(k, RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, k.put())) != ERROR_SUCCESS) return s;
  char data[4096];
  DWORD size = sizeof data;
  if (RegQueryValueExA(k.get(), value, nullptr, &s.type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS) {
    s.found = true;
    s.data.assign(data, size);
    if (s.type == REG_SZ || s.type == REG_EXPAND_SZ) s.data = s.data.substr(0, s.data.find('\0'));
  }
  return s;
}

bool KeyExists(HKEY root, const std::string& key) {
  suite::RegKey k;
  return suite::KeepIfSucceeded(k, RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, k.put())) == ERROR_SUCCESS;
}

void SetRaw(suite_test::Caller caller, const std::string& key, const char* value, DWORD type, const std::string& data) {
  const auto trace = caller.Trace();
  suite::RegKey k;
  ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(k, RegCreateKeyA(HKEY_CURRENT_USER, key.c_str(), k.put())));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(k.get(), value, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                          static_cast<DWORD>(data.size())));
}

// What the library last asked RegSetValueExA to store. Wine adds the NUL
// after a text stored without one, so the request is what shows the length.
struct SetValueCall {
  int calls = 0;
  DWORD type = 0;
  std::string data;
};
SetValueCall g_setValue;
decltype(&RegSetValueExA) g_realSetValue;

LONG WINAPI RecordSetValue(HKEY k, LPCSTR n, DWORD r, DWORD t, const BYTE* d, DWORD c) {
  ++g_setValue.calls;
  g_setValue.type = t;
  g_setValue.data.assign(reinterpret_cast<const char*>(d), c);
  return g_realSetValue(k, n, r, t, d, c);
}

class SetValueRecorder {
 public:
  SetValueRecorder() : hook_("ADVAPI32.dll", "RegSetValueExA", reinterpret_cast<void*>(&RecordSetValue)) {
    g_realSetValue = reinterpret_cast<decltype(g_realSetValue)>(hook_.original());
    g_setValue = SetValueCall();
  }
  bool installed() const { return hook_.installed(); }

 private:
  iat::Replacement hook_;
};

class RegistryHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = std::string(kRoot) + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    suite_test::DeleteRegistryTree(HKEY_CURRENT_USER, key_);
  }
  void TearDown() override {
    suite_test::DeleteRegistryTree(HKEY_CURRENT_USER, key_);
    // Its parent too when this program runs alone; in the build tree under
    // Wine the tests run at once in one prefix, where another may be about
    // to use it.
    if (suite_test::RunsAlone()) suite_test::DeleteKeyIfEmpty(HKEY_CURRENT_USER, kRoot);
  }
  std::string key_;
};

TEST_F(RegistryHelpers, WritersCreateKeysAndStoreTextsWithoutTheirNul) {
  const std::string deep = key_ + "\\a\\b";
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key_));
  {
    SetValueRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(1, WriteRegistryText(HKEY_CURRENT_USER, deep.c_str(), "c", "Text", "abc"));
    EXPECT_EQ(DWORD(REG_SZ), g_setValue.type);
    EXPECT_EQ(std::string("abc"), g_setValue.data);  // 3 bytes, not 4
  }
  EXPECT_EQ(DWORD(REG_SZ), ReadStored(HKEY_CURRENT_USER, deep + "\\c", "Text").type);

  EXPECT_EQ(1, WriteRegistryDword(HKEY_CURRENT_USER, deep.c_str(), "", "Number", 0x12345678u));
  const Stored number = ReadStored(HKEY_CURRENT_USER, deep, "Number");
  EXPECT_EQ(DWORD(REG_DWORD), number.type);
  EXPECT_EQ(std::string("\x78\x56\x34\x12", 4), number.data);

  // Both read back, through the two-part names and through an open root.
  char buffer[16] = "unchanged";
  EXPECT_EQ(1, ReadRegistryText(HKEY_CURRENT_USER, deep.c_str(), "c", "Text", buffer, sizeof buffer));
  EXPECT_STREQ("abc", buffer);
  suite::RegKey open;
  ASSERT_EQ(ERROR_SUCCESS,
            suite::KeepIfSucceeded(open, RegOpenKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, open.put())));
  DWORD value = 0;
  EXPECT_EQ(1, ReadRegistryDword(open.get(), "a", "b", "Number", &value));
  open.reset();
  EXPECT_EQ(0x12345678u, value);

  // The default value of a key: an empty value name.
  EXPECT_EQ(1, WriteRegistryText(HKEY_CURRENT_USER, key_.c_str(), "", "", "default"));
  EXPECT_EQ(1, ReadRegistryText(HKEY_CURRENT_USER, key_.c_str(), "", "", buffer, sizeof buffer));
  EXPECT_STREQ("default", buffer);
}

struct ReadCase {
  const char* what;
  DWORD type;
  std::string data;
  int size;
  int text, anyText, number;  // results of the three readers
  const char* read;           // text the text readers give (when they succeed)
};

TEST_F(RegistryHelpers, ReadersTestTypeLengthAndEmptiness) {
  const ReadCase cases[] = {
      {"REG_SZ", REG_SZ, std::string("hello\0", 6), 16, 1, 1, 0, "hello"},
      {"without NUL", REG_SZ, "hello", 16, 1, 1, 0, "hello"},
      {"9 characters, buffer 9", REG_SZ, "123456789", 9, 0, 0, 0, nullptr},
      {"9 characters, buffer 10", REG_SZ, "123456789", 10, 1, 1, 0, "123456789"},
      {"REG_EXPAND_SZ", REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 16), 64, 0, 1, 0, "%SystemRoot%\\x"},
      {"empty REG_SZ", REG_SZ, std::string("\0", 1), 16, 0, 0, 0, nullptr},
      {"no data", REG_SZ, "", 16, 0, 0, 0, nullptr},
      {"REG_DWORD", REG_DWORD, std::string("\x07\x00\x00\x00", 4), 16, 0, 1, 1, "\x07"},
      {"REG_BINARY up to its NUL", REG_BINARY, std::string("ab\0cd", 5), 16, 0, 1, 0, "ab"},
      {"259 characters", REG_SZ, std::string(259, 'x'), 300, 1, 1, 0, nullptr},
      {"261 bytes: too long for the data buffer", REG_SZ, std::string(261, 'x'), 300, 0, 0, 0, nullptr},
      // The number reader queries with the whole 260-byte buffer and keeps
      // the first four bytes.
      {"REG_DWORD of 8 bytes", REG_DWORD, std::string("\x07\x00\x00\x00\x09\x00\x00\x00", 8), 16, 0, 1, 1, "\x07"},
      {"REG_DWORD of 260 bytes", REG_DWORD, std::string("\x07\x00\x00\x00", 4) + std::string(256, 'n'), 16, 0, 1, 1,
       "\x07"},
      {"REG_DWORD of 261 bytes", REG_DWORD, std::string("\x07\x00\x00\x00", 4) + std::string(257, 'n'), 16, 0, 0, 0,
       nullptr},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const ReadCase& c = cases[i];
    SetRaw(SUITE_HERE, key_, "Value", c.type, c.data);
    char text[300];
    std::memset(text, 0xbd, sizeof text);
    EXPECT_EQ(c.text, ReadRegistryText(HKEY_CURRENT_USER, key_.c_str(), "", "Value", text, c.size)) << c.what;
    if (c.text && c.read) {
      EXPECT_STREQ(c.read, text) << c.what;
    } else if (!c.text) {
      EXPECT_EQ(char(0xbd), text[0]) << c.what << ": buffer left alone";
    }
    std::memset(text, 0xbd, sizeof text);
    EXPECT_EQ(c.anyText, ReadRegistryAnyText(HKEY_CURRENT_USER, key_.c_str(), "", "Value", text, c.size)) << c.what;
    if (c.anyText && c.read) {
      EXPECT_STREQ(c.read, text) << c.what;
    } else if (!c.anyText) {
      EXPECT_EQ(char(0xbd), text[0]) << c.what;
    }
    for (size_t b = size_t(c.size); b < sizeof text; ++b) ASSERT_EQ(char(0xbd), text[b]) << c.what;
    DWORD number = 0xdeadbeef;
    EXPECT_EQ(c.number, ReadRegistryDword(HKEY_CURRENT_USER, key_.c_str(), "", "Value", &number)) << c.what;
    EXPECT_EQ(c.number ? 7u : 0xdeadbeefu, number) << c.what;
  }
}

TEST_F(RegistryHelpers, MissingKeysAndValues) {
  char text[16] = "unchanged";
  DWORD number = 0xdeadbeef;
  BYTE data[8] = {0xbd};
  const std::string missing = key_ + "\\missing";
  EXPECT_EQ(0, ReadRegistryText(HKEY_CURRENT_USER, missing.c_str(), "", "V", text, sizeof text));
  EXPECT_EQ(0, ReadRegistryAnyText(HKEY_CURRENT_USER, missing.c_str(), "", "V", text, sizeof text));
  EXPECT_EQ(0, ReadRegistryDword(HKEY_CURRENT_USER, missing.c_str(), "", "V", &number));
  EXPECT_EQ(0, DeleteRegistryValue(HKEY_CURRENT_USER, missing.c_str(), "", "V"));
  EXPECT_EQ(0, QueryRegistryData(HKEY_CURRENT_USER, missing.c_str(), "V", data, sizeof data));
  EXPECT_EQ(0, ReadRegistryData(HKEY_CURRENT_USER, missing.c_str(), "V", data, sizeof data));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, missing)) << "only the writers create keys";

  // A value that is not there in a key that is.
  SetRaw(SUITE_HERE, key_, "Other", REG_SZ, "x");
  EXPECT_EQ(0, DeleteRegistryValue(HKEY_CURRENT_USER, key_.c_str(), "", "V"));
  EXPECT_EQ(0, ReadRegistryText(HKEY_CURRENT_USER, key_.c_str(), "", "V", text, sizeof text));
  EXPECT_STREQ("unchanged", text);
  EXPECT_EQ(0xdeadbeefu, number);
  EXPECT_EQ(0xbd, data[0]);

  EXPECT_EQ(1, DeleteRegistryValue(HKEY_CURRENT_USER, key_.c_str(), "", "Other"));
  EXPECT_FALSE(ReadStored(HKEY_CURRENT_USER, key_, "Other").found);
}

TEST_F(RegistryHelpers, RawHelpersReadDataWhole) {
  SetRaw(SUITE_HERE, key_ + "\\raw", "Blob", REG_BINARY, std::string("\x01\x02\x00\x03", 4));
  const std::string name = key_ + "\\raw";
  for (auto helper : {QueryRegistryData, ReadRegistryData}) {
    BYTE data[8];
    std::memset(data, 0xbd, sizeof data);
    EXPECT_EQ(1, helper(HKEY_CURRENT_USER, name.c_str(), "Blob", data, sizeof data));
    EXPECT_EQ(0, std::memcmp(data, "\x01\x02\x00\x03\xbd", 5));
    // A buffer too small fails without writing past it.
    std::memset(data, 0xbd, sizeof data);
    EXPECT_EQ(0, helper(HKEY_CURRENT_USER, name.c_str(), "Blob", data, 3));
    for (size_t b = 3; b < sizeof data; ++b) EXPECT_EQ(0xbd, data[b]);
  }
}

int g_registryOpens = 0;
decltype(&RegOpenKeyExA) g_openKey;
decltype(&RegCreateKeyA) g_createKey;
LONG WINAPI CountOpenKey(HKEY k, LPCSTR n, DWORD o, REGSAM s, PHKEY r) { return ++g_registryOpens, g_openKey(k, n, o, s, r); }
LONG WINAPI CountCreateKey(HKEY k, LPCSTR n, PHKEY r) { return ++g_registryOpens, g_createKey(k, n, r); }

TEST_F(RegistryHelpers, EmptyPathsAndLongNamesNeverReachTheRegistry) {
  iat::Replacement open("ADVAPI32.dll", "RegOpenKeyExA", reinterpret_cast<void*>(&CountOpenKey));
  iat::Replacement create("ADVAPI32.dll", "RegCreateKeyA", reinterpret_cast<void*>(&CountCreateKey));
  ASSERT_TRUE(open.installed() && create.installed());
  g_openKey = reinterpret_cast<decltype(g_openKey)>(open.original());
  g_createKey = reinterpret_cast<decltype(g_createKey)>(create.original());

  // key_ + "\" + subkey: 260 characters is one too many, 259 fit.
  const std::string tooLong(259 - key_.size(), 's');
  const std::string fits(258 - key_.size(), 's');
  char text[16] = "unchanged";
  DWORD number = 0;
  const struct {
    const char* path;
    const char* subkey;
  } refused[] = {{"", "sub"}, {"", ""}, {key_.c_str(), tooLong.c_str()}};
  for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    const char* p = refused[i].path;
    const char* s = refused[i].subkey;
    SCOPED_TRACE(suite_test::RowTrace("path", p, "subkey", s));
    g_registryOpens = 0;
    EXPECT_EQ(0, WriteRegistryText(HKEY_CURRENT_USER, p, s, "V", "x"));
    EXPECT_EQ(0, WriteRegistryDword(HKEY_CURRENT_USER, p, s, "V", 1));
    EXPECT_EQ(0, ReadRegistryText(HKEY_CURRENT_USER, p, s, "V", text, sizeof text));
    EXPECT_EQ(0, ReadRegistryAnyText(HKEY_CURRENT_USER, p, s, "V", text, sizeof text));
    EXPECT_EQ(0, ReadRegistryDword(HKEY_CURRENT_USER, p, s, "V", &number));
    EXPECT_EQ(0, DeleteRegistryValue(HKEY_CURRENT_USER, p, s, "V"));
    EXPECT_EQ(0, g_registryOpens);
  }
  EXPECT_STREQ("unchanged", text);
  g_registryOpens = 0;
  EXPECT_EQ(1, WriteRegistryText(HKEY_CURRENT_USER, key_.c_str(), fits.c_str(), "V", "x"));
  EXPECT_GT(g_registryOpens, 0);
  EXPECT_EQ(1, ReadRegistryText(HKEY_CURRENT_USER, key_.c_str(), fits.c_str(), "V", text, sizeof text));
  EXPECT_STREQ("x", text);
}

// The registry calls that open a key, in order, as "open <access>" and
// "create": Wine grants any access mask, NT grants only what the caller's
// rights allow, so the mask asked for is what shows the difference.
std::vector<std::string> g_keyCalls;
LONG WINAPI RecordOpenKey(HKEY k, LPCSTR n, DWORD o, REGSAM s, PHKEY r) {
  char call[32];
  std::snprintf(call, sizeof call, "open 0x%lX", static_cast<unsigned long>(s));
  g_keyCalls.push_back(call);
  return g_openKey(k, n, o, s, r);
}
LONG WINAPI RecordCreateKey(HKEY k, LPCSTR n, PHKEY r) {
  g_keyCalls.push_back("create");
  return g_createKey(k, n, r);
}

std::string OpenCall(REGSAM access) {
  char call[32];
  std::snprintf(call, sizeof call, "open 0x%lX", static_cast<unsigned long>(access));
  return call;
}

TEST_F(RegistryHelpers, EachHelperAsksForItsOwnAccessRight) {
  SetRaw(SUITE_HERE, key_, "Value", REG_SZ, "text");
  SetRaw(SUITE_HERE, key_, "Number", REG_DWORD, std::string("\x01\x00\x00\x00", 4));
  const std::string missing = key_ + "\\missing";
  const char* const there = key_.c_str();
  char text[16];
  DWORD number = 0;
  BYTE data[16];
  const std::string openRead = OpenCall(KEY_READ), openWrite = OpenCall(KEY_WRITE);
  const struct {
    const char* helper;
    std::function<int()> call;
    std::vector<std::string> calls;
  } cases[] = {
      {"ReadRegistryText", [&] { return ReadRegistryText(HKEY_CURRENT_USER, there, "", "Value", text, 16); },
       {openRead}},
      {"ReadRegistryAnyText", [&] { return ReadRegistryAnyText(HKEY_CURRENT_USER, there, "", "Value", text, 16); },
       {openRead}},
      {"ReadRegistryDword", [&] { return ReadRegistryDword(HKEY_CURRENT_USER, there, "", "Number", &number); },
       {openRead}},
      {"QueryRegistryData", [&] { return QueryRegistryData(HKEY_CURRENT_USER, there, "Value", data, 16); },
       {OpenCall(KEY_QUERY_VALUE)}},
      {"ReadRegistryData", [&] { return ReadRegistryData(HKEY_CURRENT_USER, there, "Value", data, 16); },
       {openRead}},
      {"WriteRegistryText", [&] { return WriteRegistryText(HKEY_CURRENT_USER, there, "", "Text", "x"); },
       {openWrite}},
      {"WriteRegistryDword", [&] { return WriteRegistryDword(HKEY_CURRENT_USER, there, "", "Number", 1); },
       {openWrite}},
      // A missing key: the writers try the open first, then create it.
      {"WriteRegistryText, missing key",
       [&] { return WriteRegistryText(HKEY_CURRENT_USER, missing.c_str(), "a", "Text", "x"); }, {openWrite, "create"}},
      {"WriteRegistryDword, missing key",
       [&] { return WriteRegistryDword(HKEY_CURRENT_USER, missing.c_str(), "b", "Number", 1); },
       {openWrite, "create"}},
      {"DeleteRegistryValue", [&] { return DeleteRegistryValue(HKEY_CURRENT_USER, there, "", "Value"); },
       {OpenCall(KEY_ALL_ACCESS)}},
  };
  iat::Replacement open("ADVAPI32.dll", "RegOpenKeyExA", reinterpret_cast<void*>(&RecordOpenKey));
  iat::Replacement create("ADVAPI32.dll", "RegCreateKeyA", reinterpret_cast<void*>(&RecordCreateKey));
  ASSERT_TRUE(open.installed() && create.installed());
  g_openKey = reinterpret_cast<decltype(g_openKey)>(open.original());
  g_createKey = reinterpret_cast<decltype(g_createKey)>(create.original());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.helper);
    g_keyCalls.clear();
    EXPECT_EQ(1, c.call());
    EXPECT_EQ(c.calls, g_keyCalls);
  }
}

// --- time stamps -------------------------------------------------------

const char kTrayKey[] = "Software\\Haldrun\\Zentaro\\Graphic\\TRAYDOCK";
const char kUpdateKey[] = "Software\\Haldrun\\TemberUpdate\\Palvex";

// The stamps' texts of a local time, formatted here from the system's own
// local time (GetLocalTime), apart from the library's calendar conversion.
std::string TimeTextOf(const SYSTEMTIME& t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "Time : %s %s %02u %02u:%02u:%02u %u\n", kDays[t.wDayOfWeek], kMonths[t.wMonth - 1],
                t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
  return text;
}
std::string DateTextOf(const SYSTEMTIME& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%02u : %02u : %02u  ( %02u.%02u.%04u )", t.wHour, t.wMinute, t.wSecond, t.wMonth,
                t.wDay, t.wYear);
  return text;
}

// The local time now. The test runs in a zone a day ahead of UTC (see
// CMakeLists.txt), so a stamp taken from UTC shows another date.
SYSTEMTIME LocalNow(suite_test::Caller caller) {
  const auto trace = caller.Trace();
  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  // Started in the machine's own zone (the test kit, a real Windows), the
  // stamps are still held to its local time; only a stamp of UTC may then
  // pass unseen.
  if (suite_test::ZoneSetByTheBuild()) {
    EXPECT_NE(local.wDay, utc.wDay) << "the zone must move the local date away from UTC's";
  }
  return local;
}

// Whether text is format's text of a second from first to last.
bool TextOfASecondBetween(const std::string& text, SYSTEMTIME first, const SYSTEMTIME& last,
                          std::string (*format)(const SYSTEMTIME&)) {
  first.wMilliseconds = 0;
  FILETIME at, end;
  if (!SystemTimeToFileTime(&first, &at) || !SystemTimeToFileTime(&last, &end)) return false;
  const auto count = [](const FILETIME& f) { return (ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  for (ULONGLONG tick = count(at); tick <= count(end); tick += 10000000) {  // one second in 100 ns
    const FILETIME f = {DWORD(tick), DWORD(tick >> 32)};
    SYSTEMTIME t;
    if (FileTimeToSystemTime(&f, &t) && format(t) == text) return true;
  }
  return false;
}

LONG WINAPI FailingSetValue(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }

// The stamps write fixed keys of the suite: each test names the tree it
// writes, which goes after the test, and the suite's key too when nothing
// else is left in it (the two tests run at once in one prefix: each removes
// only its own).
class TimeStamps : public ::testing::Test {
 protected:
  void TearDown() override {
    if (written_ == nullptr) return;
    suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, written_);
    suite_test::DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, "Software\\Haldrun");
  }
  const char* written_ = nullptr;
};

TEST_F(TimeStamps, EntryAndExitTimesHoldTheTimeTextWithItsLineFeed) {
  written_ = "Software\\Haldrun\\Zentaro";
  for (auto stamp : {StampEntryTime, StampExitTime}) {
    const char* value = stamp == StampEntryTime ? "Entry_Time" : "Exit_Time";
    SetValueRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    const SYSTEMTIME before = LocalNow(SUITE_HERE);
    EXPECT_EQ(1, stamp()) << value;
    const SYSTEMTIME after = LocalNow(SUITE_HERE);
    // 32 bytes asked for: the text with its line feed, without a NUL.
    EXPECT_EQ(1, g_setValue.calls) << value;
    EXPECT_EQ(DWORD(REG_SZ), g_setValue.type) << value;
    EXPECT_EQ(32u, g_setValue.data.size()) << value;
    EXPECT_TRUE(TextOfASecondBetween(g_setValue.data, before, after, TimeTextOf))
        << value << ": " << g_setValue.data << " is not the local time of the call";
    const Stored s = ReadStored(HKEY_LOCAL_MACHINE, kTrayKey, value);
    EXPECT_EQ(DWORD(REG_SZ), s.type) << value;
    EXPECT_EQ(g_setValue.data, s.data.substr(0, 32)) << value;
  }
  EXPECT_EQ(32u, std::strlen(FormatTimeText().text));

  iat::Replacement failing("ADVAPI32.dll", "RegSetValueExA", reinterpret_cast<void*>(&FailingSetValue));
  ASSERT_TRUE(failing.installed());
  EXPECT_EQ(0, StampEntryTime());
  EXPECT_EQ(0, StampExitTime());
}

TEST_F(TimeStamps, LatestUpdateDateRecordsAndReadsBack) {
  written_ = "Software\\Haldrun\\TemberUpdate";
  suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\Haldrun\\TemberUpdate");
  char text[300];
  std::memset(text, 0xbd, sizeof text);
  EXPECT_EQ(0, LatestUpdateDate(0, text));
  EXPECT_EQ(char(0xbd), text[0]);

  char recorded[300];
  std::memset(recorded, 0xbd, sizeof recorded);
  const SYSTEMTIME before = LocalNow(SUITE_HERE);
  EXPECT_EQ(1, LatestUpdateDate(1, recorded));
  const SYSTEMTIME after = LocalNow(SUITE_HERE);
  EXPECT_EQ(28u, std::strlen(recorded));
  EXPECT_TRUE(TextOfASecondBetween(recorded, before, after, DateTextOf))
      << recorded << " is not the local time of the call";
  for (size_t b = 260; b < sizeof recorded; ++b) ASSERT_EQ(char(0xbd), recorded[b]);
  EXPECT_EQ(std::string(recorded), ReadStored(HKEY_LOCAL_MACHINE, kUpdateKey, "LatestDate").data.substr(0, 28));
  EXPECT_EQ(1, LatestUpdateDate(0, text));
  EXPECT_STREQ(recorded, text);

  // A stored text is handed back unchanged, "%" and all.
  EXPECT_EQ(1, WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Haldrun\\TemberUpdate", "Palvex", "LatestDate",
                                 "100% %s %d %n"));
  EXPECT_EQ(1, LatestUpdateDate(0, text));
  EXPECT_STREQ("100% %s %d %n", text);

  // 260 stored characters without a NUL (the byte after them is not a NUL,
  // or Wine would store one) read as a 260-character text, one more than
  // the caller's 260 characters hold with the NUL. 95 to ME store a text
  // up to its NUL whatever length it is given: there the value holds all
  // 261 characters, too long for the reader's 260 bytes.
  suite::RegKey key;
  ASSERT_EQ(ERROR_SUCCESS,
            suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUpdateKey, 0, KEY_WRITE, key.put())));
  const std::string full(261, 'd');
  RegSetValueExA(key.get(), "LatestDate", 0, REG_SZ, reinterpret_cast<const BYTE*>(full.data()), 260);
  key.reset();
  char wide[1024];
  if (suite_test::On95Family()) {
    EXPECT_EQ(full, ReadStored(HKEY_LOCAL_MACHINE, kUpdateKey, "LatestDate").data);
    EXPECT_EQ(0, ReadRegistryText(HKEY_LOCAL_MACHINE, "Software\\Haldrun\\TemberUpdate", "Palvex", "LatestDate",
                                  wide, sizeof wide));
  } else {
    ASSERT_EQ(1, ReadRegistryText(HKEY_LOCAL_MACHINE, "Software\\Haldrun\\TemberUpdate", "Palvex", "LatestDate",
                                  wide, sizeof wide));
    ASSERT_EQ(260u, std::strlen(wide));
  }
  std::memset(text, 0xbd, sizeof text);
  EXPECT_EQ(0, LatestUpdateDate(0, text));
  EXPECT_EQ(char(0xbd), text[0]);

  // Record mode with a failing write: 0, and the date text all the same.
  {
    iat::Replacement failing("ADVAPI32.dll", "RegSetValueExA", reinterpret_cast<void*>(&FailingSetValue));
    ASSERT_TRUE(failing.installed());
    std::memset(recorded, 0xbd, sizeof recorded);
    EXPECT_EQ(0, LatestUpdateDate(1, recorded));
    EXPECT_EQ(28u, std::strlen(recorded));
  }
  suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\Haldrun\\TemberUpdate");
}

}  // namespace
