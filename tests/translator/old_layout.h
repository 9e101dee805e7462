// Preparing old-layout registries and reading back what regmigrate.exe
// wrote, straight through the registry API.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "caller.h"
#include "layout_keys.h"

namespace layout {

// One registry value: its type and raw data.
struct Value {
  std::string name;
  DWORD type;
  std::string data;
};
Value Dword(const std::string& name, DWORD value);
// A text stored with its terminator (REG_SZ).
Value Text(const std::string& name, const std::string& text);
Value Raw(const std::string& name, DWORD type, const std::string& data);
// Values as a failure message names them: name=number for a REG_DWORD of
// four bytes, name="data" for the rest.
std::string ValuesText(const std::vector<Value>& values);

// The old layout's subkey of task i ("...\TaskToDo\task<i>") and of
// channel i ("...\Channel\Channel<i>").
std::string TaskKey(int i);
std::string ChannelKey(int i);

// Whether this is Windows 95 and a key whose values hold valueBytes (names
// and data together) passes the 64 KB it takes there: a conversion that
// writes that much to one key cannot be run there as on the other releases
// (what the program does against the limit is shown through the refusal
// model, translator_app_refused_writes_test).
bool Win95RefusesKeyOf(size_t valueBytes);

// Removes a key with everything below it (HKEY_LOCAL_MACHINE).
void DeleteTree(const std::string& path);
// Creates the key (and its parents) and writes the values; false on failure.
bool WriteKey(const std::string& path, const std::vector<Value>& values = {});
// Writes the values into an open key; false when any write fails.
bool WriteValues(HKEY key, const std::vector<Value>& values);
bool KeyExists(const std::string& path);

// Every value of a key, by name: type and data. Empty when the key is missing.
using Values = std::map<std::string, std::pair<DWORD, std::string>>;
Values ReadValues(const std::string& path);
// Names of a key's subkeys.
std::vector<std::string> Subkeys(const std::string& path);
// The paths of the key and of every key below it; empty when it is missing.
std::set<std::string> KeysBelow(const std::string& path);

// The small old layout that several tests convert: two tasks at indices 0
// and 2 under a count of 3 (none daily, so that every run writes the same
// records) and six channels with a repeated frequency, a gap at index 3 and
// preset 5 taken twice.
void WriteExample(suite_test::Caller caller);

// Everything the translator writes: the task records and their count, the
// channel tables and the channel records.
struct Written {
  Values tasks, warden, channel, data;
  bool operator==(const Written& o) const {
    return tasks == o.tasks && warden == o.warden && channel == o.channel && data == o.data;
  }
};
Written ReadWritten();

// Fixture of the tests that rewrite the suite's keys: everything below the
// video key is deleted before and after each test. Base is ::testing::Test
// or a fixture derived from it; a fixture that adds to SetUp calls this one
// first and returns on a fatal failure.
template <class Base = ::testing::Test>
class FreshLayout : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    DeleteTree(kVideo);
  }
  void TearDown() override {
    DeleteTree(kVideo);
    Base::TearDown();
  }
};

// The names whose entries differ between two maps by name, of one key's
// values or of a tree's keys: " name" for one changed or missing, " +name"
// for one only `got` has; "" when none. A failure then names what went wrong
// without dumping every record.
template <class Map>
std::string ChangedNames(const Map& want, const Map& got) {
  std::string names;
  for (const auto& [name, entry] : want)
    if (got.count(name) == 0 || got.at(name) != entry) names += " " + name;
  for (const auto& [name, entry] : got)
    if (want.count(name) == 0) names += " +" + name;
  return names;
}

// Runs the built regmigrate.exe to its end; gives its exit code.
DWORD RunTranslator(const std::string& arguments = "", const std::vector<std::string>& extraEnvironment = {});

// Little-endian byte images, filled at given offsets.
class Bytes {
 public:
  explicit Bytes(size_t size) : data_(size, '\0') {}
  Bytes& U32(size_t offset, DWORD value);
  Bytes& U16(size_t offset, WORD value);
  Bytes& Str(size_t offset, const std::string& text);  // no terminator added
  const std::string& str() const { return data_; }

 private:
  std::string data_;
};

// Start or end date and time of a task, as its record stores them.
struct When {
  WORD year, month, day, hour, minute, second;
};

// A task record of the new layout (1024 bytes) with its numbers in place;
// callers add the texts: the codec or profile name at 128, "SaveAs" at 256,
// "Comments" at 511.
Bytes TaskRecord(DWORD mode, DWORD channel, DWORD daily, When start, When end, DWORD lapse, DWORD compression);

// A readable account of where two byte images differ.
std::string Difference(const std::string& want, const std::string& got);

}  // namespace layout
