// Old-layout registries for the translator's tests, and reading back.
#include "old_layout.h"

#include <cstdio>
#include <cstring>

#include "registry_refusal.h"
#include "row_trace.h"
#include "suite_test.h"
#include "suitelib/owners.h"

namespace layout {

std::string TaskKey(int i) { return std::string(kTasks) + "\\task" + std::to_string(i); }

std::string ChannelKey(int i) { return std::string(kChannel) + "\\Channel" + std::to_string(i); }

namespace {

// Opens HKLM\path for reading; the registry's status.
LONG OpenForReading(const std::string& path, suite::RegKey& key) {
  return suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()));
}

}  // namespace

Value Dword(const std::string& name, DWORD value) {
  return Value{name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), 4)};
}

Value Text(const std::string& name, const std::string& text) {
  return Value{name, REG_SZ, text + std::string(1, '\0')};
}

Value Raw(const std::string& name, DWORD type, const std::string& data) { return Value{name, type, data}; }

std::string ValuesText(const std::vector<Value>& values) {
  std::string text;
  for (const Value& v : values) {
    if (!text.empty()) text += ", ";
    text += suite_test::Quoted(v.name.data(), v.name.size()) + "=";
    if (v.type == REG_DWORD && v.data.size() == 4) {
      DWORD number = 0;
      std::memcpy(&number, v.data.data(), 4);
      text += std::to_string(number);
    } else {
      text += suite_test::Quoted(v.data.data(), v.data.size());
    }
  }
  return text;
}

bool Win95RefusesKeyOf(size_t valueBytes) {
  return valueBytes > refusal::kWin95KeyBytes && suite_test::ThisRelease() == "win95";
}

void DeleteTree(const std::string& path) { suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, path); }

bool WriteKey(const std::string& path, const std::vector<Value>& values) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                  nullptr, key.put(), nullptr)) != ERROR_SUCCESS)
    return false;
  return WriteValues(key.get(), values);
}

bool WriteValues(HKEY key, const std::vector<Value>& values) {
  bool ok = true;
  for (const Value& v : values)
    ok = ok && RegSetValueExA(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                              static_cast<DWORD>(v.data.size())) == ERROR_SUCCESS;
  return ok;
}

bool KeyExists(const std::string& path) {
  suite::RegKey key;
  return OpenForReading(path, key) == ERROR_SUCCESS;
}

Values ReadValues(const std::string& path) {
  Values values;
  suite::RegKey key;
  if (OpenForReading(path, key) != ERROR_SUCCESS) return values;
  std::vector<char> name(16384);
  std::string data(1 << 16, '\0');
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueA(key.get(), i, name.data(), &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]),
                      &size) != ERROR_SUCCESS)
      break;
    values[std::string(name.data(), nameLength)] = {type, data.substr(0, size)};
  }
  return values;
}

std::vector<std::string> Subkeys(const std::string& path) {
  std::vector<std::string> names;
  suite::RegKey key;
  if (OpenForReading(path, key) != ERROR_SUCCESS) return names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  return names;
}

namespace {

void AddKeys(const std::string& path, std::set<std::string>* keys) {
  keys->insert(path);
  for (const std::string& name : Subkeys(path)) AddKeys(path + "\\" + name, keys);
}

}  // namespace

std::set<std::string> KeysBelow(const std::string& path) {
  std::set<std::string> keys;
  if (KeyExists(path)) AddKeys(path, &keys);
  return keys;
}

void WriteExample(suite_test::Caller caller) {
  const auto trace = caller.Trace();
  ASSERT_TRUE(WriteKey(std::string(kCodec) + "\\2", {Text("Name", "PCM")}));
  ASSERT_TRUE(WriteKey(kWarden, {Dword("TaskNum", 3)}));
  ASSERT_TRUE(WriteKey(TaskKey(0), {Dword("ChNum", 3), Dword("Mode", 0x100), Dword("Compress", 0x20000),
                                    Dword("Daily", 0), Dword("Year", 2026), Text("SaveAs", "a.wav")}));
  ASSERT_TRUE(WriteKey(TaskKey(2), {Dword("ChNum", 8), Dword("Mode", 1), Dword("Daily", 0), Dword("Hour", 6)}));
  ASSERT_TRUE(WriteKey(kChannel, {Dword("Total Channel", 6)}));
  ASSERT_TRUE(WriteKey(ChannelKey(0), {Dword("Frequence", 8750), Text("Name", "One"), Dword("Preset", 1)}));
  ASSERT_TRUE(WriteKey(ChannelKey(1), {Dword("Frequence", 10560), Dword("Preset", 5)}));
  ASSERT_TRUE(WriteKey(ChannelKey(2), {Dword("Frequence", 8750), Dword("Favor", 1), Dword("Preset", 2)}));
  ASSERT_TRUE(WriteKey(ChannelKey(4), {Dword("Frequence", 10470), Text("Name", "Three"), Dword("Preset", 5)}));
  ASSERT_TRUE(WriteKey(ChannelKey(5), {Dword("Frequence", 9980), Dword("Favor", 3)}));
}

Written ReadWritten() {
  return Written{ReadValues(kTasks), ReadValues(kWarden), ReadValues(kChannel), ReadValues(kData)};
}

DWORD RunTranslator(const std::string& arguments, const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> environment;
  if (!extraEnvironment.empty()) {
    char* block = GetEnvironmentStringsA();
    for (const char* p = block; *p != '\0'; p += strlen(p) + 1) environment.push_back(p);
    FreeEnvironmentStringsA(block);
    for (const std::string& entry : extraEnvironment) environment.push_back(entry);
  }
  return suite_test::RunProgram(suite_test::BuiltFile(SUITE_REGMIGRATE_EXE), arguments, 120000, nullptr,
                                environment);
}

Bytes& Bytes::U32(size_t offset, DWORD value) {
  for (int i = 0; i < 4; ++i) data_.at(offset + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
  return *this;
}

Bytes& Bytes::U16(size_t offset, WORD value) {
  data_.at(offset) = static_cast<char>(value & 0xFF);
  data_.at(offset + 1) = static_cast<char>(value >> 8);
  return *this;
}

Bytes& Bytes::Str(size_t offset, const std::string& text) {
  data_.replace(offset, text.size(), text);
  return *this;
}

Bytes TaskRecord(DWORD mode, DWORD channel, DWORD daily, When start, When end, DWORD lapse, DWORD compression) {
  Bytes r(1024);
  r.U32(0, mode).U32(4, channel).U32(8, daily).U32(44, lapse).U32(48, compression);
  r.U16(12, start.year).U16(14, start.month).U16(18, start.day).U16(20, start.hour).U16(22, start.minute)
      .U16(24, start.second);
  r.U16(28, end.year).U16(30, end.month).U16(34, end.day).U16(36, end.hour).U16(38, end.minute).U16(40, end.second);
  return r;
}

std::string Difference(const std::string& want, const std::string& got) {
  if (want == got) return "same";
  char line[128];
  if (want.size() != got.size()) {
    snprintf(line, sizeof line, "size %u, want %u", static_cast<unsigned>(got.size()),
             static_cast<unsigned>(want.size()));
    return line;
  }
  std::string text;
  int shown = 0;
  for (size_t i = 0; i < want.size() && shown < 8; ++i) {
    if (want[i] != got[i]) {
      snprintf(line, sizeof line, "[%u] %02x want %02x; ", static_cast<unsigned>(i),
               static_cast<unsigned char>(got[i]), static_cast<unsigned char>(want[i]));
      text += line;
      ++shown;
    }
  }
  return text;
}

}  // namespace layout
