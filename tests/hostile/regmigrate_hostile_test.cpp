// regmigrate on randomly generated old-layout registries: random value types
// and sizes, missing values, long texts, duplicate and extreme frequencies,
// gaps and large counts, and subkeys that no count loop names, with names
// beyond ASCII of up to 255 characters. Run under each double-byte code page
// too, where such a name takes up to 510 bytes of ANSI text. For every seed
// the program must end on its own, and what it wrote must hold together
// (tables, records and counts agree) and equal what a model of the
// conversion computes from the generated input.
// Seeds reproduce: SUITE_HOSTILE_SEED=N runs seed N alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "layout_keys.h"
#include "old_layout.h"
#include "seeded_rng.h"
#include "suite_test.h"
#include "suitelib/owners.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using layout::kChannel;
using layout::kCodec;
using layout::kData;
using layout::kProfile;
using layout::kTasks;
using layout::kWarden;

constexpr std::size_t kTaskRecordSize = 1024;
constexpr std::size_t kChannelRecordSize = 528;
constexpr std::uint32_t kTableEntries = 1024;

using suite_test::Rng;

std::string Decimal(std::int64_t n) { return std::to_string(n); }
std::string SignedDecimal(std::uint32_t n) { return Decimal(static_cast<std::int32_t>(n)); }

// One registry value of the old layout as generated.
struct Value {
  bool present = false;
  DWORD type = REG_DWORD;
  Bytes data;
};

Bytes LittleEndian(std::uint32_t n) {
  return Bytes{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
               static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
}

// What a 4-byte number read makes of a value: up to 4 bytes succeed (the
// generator only makes 4-byte numbers, or longer data, which fails).
bool ReadsAsNumber(const Value& v, std::uint32_t* out) {
  if (!v.present || v.data.size() > 4) return false;
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < v.data.size(); ++i) n |= static_cast<std::uint32_t>(v.data[i]) << (8 * i);
  *out = n;
  return true;
}

std::uint32_t NumberOr0(const Value& v) {
  std::uint32_t n = 0;
  return ReadsAsNumber(v, &n) ? n : 0;
}

// What a text read (1024-byte buffer) makes of a value: the data up to its
// first NUL; more than 1024 bytes fails.
bool ReadsAsText(const Value& v, std::string* out) {
  if (!v.present || v.data.size() > 1024) return false;
  std::string text(v.data.begin(), v.data.end());
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  *out = text;
  return true;
}

class Generator {
 public:
  explicit Generator(Rng& rng) : rng_(rng) {}

  std::uint32_t Number() {
    static const std::uint32_t kInteresting[] = {0,       1,          2,          7,          10,
                                                 11,      0x100,      0x101,      0x105,      0xFFFF,
                                                 0x10000, 0x1FFFF,    0x30005,    0x7FFFFFFF, 0x80000000,
                                                 0xFFFFFFFF, 0xFFFFFEFF, 0x00030000, 2003,      59};
    return rng_.Chance(60) ? rng_.Pick(kInteresting) : static_cast<std::uint32_t>(rng_.Next());
  }

  // A 4-byte number under one of the raw types a number may have.
  Value NumberValue(std::uint32_t n) {
    static const DWORD kTypes[] = {REG_DWORD, REG_DWORD, REG_DWORD, REG_BINARY, REG_NONE, REG_DWORD_BIG_ENDIAN};
    Value v;
    v.present = true;
    v.type = rng_.Pick(kTypes);
    v.data = LittleEndian(n);
    return v;
  }

  // A number that may be missing or too long to read.
  Value HostileNumber(std::uint32_t n, unsigned missingPercent, unsigned oversizedPercent = 6) {
    unsigned roll = rng_.Below(100);
    if (roll < missingPercent) return Value{};
    Value v = NumberValue(n);
    if (roll < missingPercent + oversizedPercent) {
      v.type = REG_BINARY;
      std::size_t extra = rng_.Chance(80) ? 1 + rng_.Below(12) : 1000 + rng_.Below(3000);
      for (std::size_t i = 0; i < extra; ++i) v.data.push_back(static_cast<std::uint8_t>(rng_.Next()));
    }
    return v;
  }

  std::size_t TextLength() {
    static const std::size_t kLengths[] = {0,   1,   5,   40,  126, 127,  128,  129,  253,  254, 255,
                                           256, 511, 512, 513, 514, 1022, 1023, 1024, 1025, 4000};
    return rng_.Chance(75) ? rng_.Pick(kLengths) : rng_.Below(1100);
  }

  // A text: mostly REG_SZ with its terminator; else raw bytes of any value,
  // with or without NULs and terminator.
  Value TextValue(unsigned missingPercent) {
    if (rng_.Chance(missingPercent)) return Value{};
    Value v;
    v.present = true;
    std::size_t length = TextLength();
    if (rng_.Chance(70)) {
      v.type = REG_SZ;
      for (std::size_t i = 0; i < length; ++i) v.data.push_back(static_cast<std::uint8_t>(0x20 + rng_.Below(95)));
      v.data.push_back(0);
    } else {
      v.type = rng_.Chance(50) ? REG_BINARY : REG_NONE;
      bool withNuls = rng_.Chance(30);
      for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t b = static_cast<std::uint8_t>(1 + rng_.Below(255));
        if (withNuls && rng_.Chance(3)) b = 0;
        v.data.push_back(b);
      }
    }
    return v;
  }

 private:
  Rng& rng_;
};

// ---- the registry ---------------------------------------------------------

// Keys are written and read through the translator tests' plumbing; only
// the conversion between its values and the generated ones is here.

// A generated value as the registry takes it, when it is present.
void Add(std::vector<layout::Value>* values, const std::string& name, const Value& v) {
  if (v.present) values->push_back(layout::Raw(name, v.type, std::string(v.data.begin(), v.data.end())));
}

// A value as stored: type and raw data.
struct Stored {
  DWORD type = 0;
  Bytes data;
};

// Every value of a key, by name; empty when the key is missing.
std::map<std::string, Stored> ReadAllValues(const std::string& path) {
  std::map<std::string, Stored> values;
  for (const auto& [name, value] : layout::ReadValues(path))
    values[name] = Stored{value.first, Bytes(value.second.begin(), value.second.end())};
  return values;
}

// One value of a key; false when the key or the value is missing.
bool ReadStored(const std::string& path, const std::string& name, Stored* out) {
  const std::map<std::string, Stored> values = ReadAllValues(path);
  const auto it = values.find(name);
  if (it == values.end()) return false;
  *out = it->second;
  return true;
}

std::uint32_t U32At(const Bytes& b, std::size_t offset) {
  return static_cast<std::uint32_t>(b[offset]) | static_cast<std::uint32_t>(b[offset + 1]) << 8 |
         static_cast<std::uint32_t>(b[offset + 2]) << 16 | static_cast<std::uint32_t>(b[offset + 3]) << 24;
}

void Put32(Bytes& b, std::size_t offset, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<std::uint8_t>(n >> (8 * i));
}

void Put16(Bytes& b, std::size_t offset, std::uint32_t n) {
  b[offset] = static_cast<std::uint8_t>(n);
  b[offset + 1] = static_cast<std::uint8_t>(n >> 8);
}

// A text in a record field of the given width: cut to the whole characters of
// the ANSI code page that leave its NUL in the field's last byte at the
// latest (a lead byte and the byte after it are one character; one right
// before the text's end counts alone); the rest of the field zero.
void PutText(Bytes& b, std::size_t offset, std::size_t width, const std::string& text) {
  std::size_t n = 0;
  while (n < text.size()) {
    const std::size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + step > width - 1) break;
    n += step;
  }
  std::memcpy(&b[offset], text.data(), n);
}

// First differing offset of two byte strings, for readable failures.
std::string FirstDifference(const Bytes& want, const Bytes& got) {
  std::ostringstream out;
  if (want.size() != got.size()) out << "size " << got.size() << ", want " << want.size() << "; ";
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
    if (want[i] != got[i]) {
      out << "first difference at offset " << i << ": " << int(got[i]) << ", want " << int(want[i]);
      break;
    }
  }
  return out.str();
}

// ---- the generated old layout and the model -------------------------------

struct Task {
  bool exists = false;
  std::map<std::string, Value> values;
  Value Get(const char* name) const {
    auto it = values.find(name);
    return it == values.end() ? Value{} : it->second;
  }
};

struct Channel {
  bool exists = false;
  Value frequence, name, preset, favor;
};

struct OldLayout {
  bool wardenExists = false;
  bool taskToDoExists = false;
  Value taskNum;
  // By loop index; the subkey is named "task" and the index in signed
  // decimal, the prefix in any case (key names ignore case).
  std::map<std::uint32_t, Task> tasks;
  std::map<std::uint32_t, std::string> taskPrefix;
  std::map<std::uint32_t, Value> codecNames;  // codec number -> "Name" (key exists)
  bool profileKeyExists = false;
  std::map<std::string, Value> profileNames;  // value name -> text

  bool channelKeyExists = false;
  bool dataExists = false;  // converted before: a Data key with a mark in it
  Value totalChannel;
  std::map<std::uint32_t, Channel> channels;
  std::map<std::uint32_t, std::string> channelPrefix;

  // Subkeys whose names no count loop forms ("task01", "Channel 1", names
  // beyond ASCII): never read, whatever they hold. In UTF-16, so that any
  // character can be named.
  std::vector<std::wstring> taskDecoys, channelDecoys;
};

// Loop indices far from 0: their "%d" names are large or negative.
const std::uint32_t kExtremeIndices[] = {0x7FFFFFFF, 0x80000000, 0xFFFFFFFE};
// Counts far beyond the subkeys that exist.
const std::uint32_t kExtremeCounts[] = {0xFFFFFFFF, 0x80000001, 0x80000000, 0x7FFFFFFF};

// Decoy names beyond ASCII, after the loop's prefix or not: two-byte
// characters of the double-byte code pages and a single-byte one outside
// ASCII, up to exactly 255 characters (the registry's limit), and digits
// that "%d" never writes (full-width, Arabic-Indic).
std::vector<std::wstring> WideDecoys(Rng& rng, const std::string& prefix) {
  static const wchar_t kCharacters[] = {0x8868, 0xAC00, 0x529F, 0x30BD, 0x00E9};
  const std::wstring p(prefix.begin(), prefix.end());
  const wchar_t c = rng.Pick(kCharacters);
  const std::size_t length = 128 + rng.Below(128);  // 128 to 255 characters
  return {std::wstring(255, c), p + std::wstring(255 - p.size(), c), p + std::wstring(length - p.size(), c),
          std::wstring(length - 1, c) + L"0", p + L"\xFF11", p + L"\x0661"};
}

std::string SomeCase(Rng& rng, const std::string& prefix) {
  std::string out = prefix;
  if (rng.Chance(80)) return out;
  for (char& c : out)
    if (rng.Chance(50)) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

OldLayout Generate(std::uint64_t seed) {
  Rng rng(seed);
  Generator gen(rng);
  OldLayout old;
  const bool large = seed % 6 == 0;  // every sixth seed: big lists and counts

  // Codecs and profiles that tasks may name.
  const std::uint32_t codecNumbers[] = {0, 1, 2, 3, 7, 65535, rng.Below(65536)};
  for (std::uint32_t n : codecNumbers)
    if (rng.Chance(80)) old.codecNames[n] = gen.TextValue(15);
  const std::uint32_t profileNumbers[] = {0, 1, 7, 261, 0xFFFFFFFF, 0x80000000, static_cast<std::uint32_t>(rng.Next())};
  old.profileKeyExists = rng.Chance(90);
  if (old.profileKeyExists)
    for (std::uint32_t n : profileNumbers)
      if (rng.Chance(80)) old.profileNames[SignedDecimal(n)] = gen.TextValue(10);

  // Recording tasks.
  old.wardenExists = rng.Chance(95);
  std::uint32_t taskCount = large ? 100 + rng.Below(100) : rng.Below(rng.Chance(50) ? 6 : 30);
  old.taskToDoExists = taskCount > 0 || rng.Chance(50);
  if (!old.wardenExists) old.taskToDoExists = false;
  unsigned roll = rng.Below(100);
  std::uint32_t taskNum = taskCount + rng.Below(3);                     // gaps at the end
  if (roll < 10) taskNum = rng.Below(taskCount + 1);                     // fewer than there are
  else if (roll < 16 || large) taskNum = taskCount + 1000 + rng.Below(2000);  // a large count
  else if (roll < 24) taskNum = rng.Pick(kExtremeCounts);
  old.taskNum = roll >= 90 ? Value{} : roll >= 85 ? gen.HostileNumber(taskNum, 0, 100) : gen.NumberValue(taskNum);
  std::vector<std::uint32_t> taskIndices;
  for (std::uint32_t i = 0; i < taskCount; ++i) taskIndices.push_back(i);
  if (rng.Chance(25) || (roll >= 16 && roll < 24))
    for (std::uint32_t i : kExtremeIndices) taskIndices.push_back(i);
  for (std::uint32_t i : taskIndices) {
    if (!old.taskToDoExists) break;
    Task t;
    t.exists = rng.Chance(88);
    auto number = [&](const char* name, std::uint32_t n, unsigned missing) {
      t.values[name] = gen.HostileNumber(n, missing);
    };
    number("ChNum", gen.Number(), 5);
    number("Lapse", gen.Number(), 30);
    std::uint32_t mode = gen.Number();
    mode = rng.Chance(50) ? (mode | 0x100u) : (mode & ~0x100u);
    number("Mode", mode, 5);
    std::uint32_t compress = gen.Number();
    if (mode & 0x100u) {
      if (rng.Chance(70)) compress = (rng.Pick(codecNumbers) << 16) | (compress & 0xFFFFu);
    } else if (rng.Chance(70)) {
      compress = rng.Pick(profileNumbers);
    }
    number("Compress", compress, 15);
    number("MTS_mode", gen.Number(), 20);
    const std::uint32_t dailyChoices[] = {0, 0, 1, 1, 2, 0xFFFFFFFF};
    number("Daily", rng.Pick(dailyChoices), 5);
    for (const char* name : {"Year", "Month", "Day", "_Year", "_Month", "_Day", "Hour", "Minute", "Second",
                             "_Hour", "_Minute", "_Second"})
      number(name, gen.Number(), 15);
    t.values["Comments"] = gen.TextValue(30);
    t.values["SaveAs"] = gen.TextValue(30);
    old.tasks[i] = t;
    old.taskPrefix[i] = SomeCase(rng, "task");
  }
  if (old.taskToDoExists && rng.Chance(30))
    old.taskDecoys = {L"task01", L"task 1", L"task+1", L"task1x", L"task", L"task-0", L"tasks1"};

  // FM channel list.
  old.channelKeyExists = rng.Chance(95);
  old.dataExists = old.channelKeyExists && rng.Chance(5);
  std::uint32_t channelCount = large ? 1300 + rng.Below(200) : rng.Below(rng.Chance(50) ? 8 : 60);
  std::vector<std::uint32_t> pool;
  std::uint32_t poolSize = large ? channelCount : 1 + rng.Below(channelCount / 2 + 1);
  const std::uint32_t extremes[] = {0, 1, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 87500, 108000};
  for (std::uint32_t i = 0; i < poolSize; ++i)
    pool.push_back(large ? 87000 + i : (rng.Chance(20) ? rng.Pick(extremes) : 87500 + rng.Below(20500)));
  roll = rng.Below(100);
  std::uint32_t total = channelCount + rng.Below(3);
  if (roll < 8) total = rng.Below(channelCount + 1);
  else if (roll < 14) total = channelCount + 1000 + rng.Below(2000);
  else if (roll < 22) total = rng.Pick(kExtremeCounts);
  old.totalChannel = roll >= 94 ? Value{} : roll >= 89 ? gen.NumberValue(0)
                     : roll >= 85 ? gen.HostileNumber(total, 0, 100) : gen.NumberValue(total);
  std::vector<std::uint32_t> channelIndices;
  for (std::uint32_t i = 0; i < channelCount; ++i) channelIndices.push_back(i);
  if (rng.Chance(25) || (roll >= 14 && roll < 22))
    for (std::uint32_t i : kExtremeIndices) channelIndices.push_back(i);
  for (std::uint32_t i : channelIndices) {
    if (!old.channelKeyExists) break;
    Channel c;
    c.exists = rng.Chance(90);
    c.frequence = gen.HostileNumber(large && i < poolSize ? pool[i] : pool[rng.Below(poolSize)], 4, 4);
    c.name = gen.TextValue(20);
    const std::uint32_t presets[] = {0, 1, 2, 4, 5, 5, 9, 10, 11, 0xFFFFFFFF, 0x80000001};
    c.preset = gen.HostileNumber(rng.Pick(presets), 25, 3);
    const std::uint32_t favors[] = {0, 1, 2, 0xFFFFFFFF};
    c.favor = gen.HostileNumber(rng.Pick(favors), 30, 3);
    old.channels[i] = c;
    old.channelPrefix[i] = SomeCase(rng, "Channel");
  }
  if (old.channelKeyExists && rng.Chance(30))
    old.channelDecoys = {L"Channel01", L"Channel 1", L"Channel+1", L"Channel1x", L"Channel", L"Channel-0", L"Data1"};
  // Long names beyond ASCII, from a source of their own, so that the rest of
  // each seed's layout stays as it was before they came.
  Rng wide(seed ^ 0x5EEDF00Du);
  // The registry of 95 to ME holds key names in the ANSI code page only:
  // there a decoy that code page cannot hold does not exist.
  const auto held = [](const std::wstring& name) {
    return !suite_test::On95Family() || !suite_test::InAnsiCodePage(name).empty();
  };
  if (old.taskToDoExists && wide.Chance(40))
    for (std::wstring& name : WideDecoys(wide, "task"))
      if (held(name)) old.taskDecoys.push_back(name);
  if (old.channelKeyExists && wide.Chance(40))
    for (std::wstring& name : WideDecoys(wide, "Channel"))
      if (held(name)) old.channelDecoys.push_back(name);
  return old;
}

bool WriteOldLayout(const OldLayout& old) {
  bool ok = true;
  if (old.wardenExists) {
    std::vector<layout::Value> values;
    Add(&values, "TaskNum", old.taskNum);
    ok &= layout::WriteKey(kWarden, values);
  }
  if (old.taskToDoExists) ok &= layout::WriteKey(kTasks);
  for (const auto& [i, t] : old.tasks) {
    if (!t.exists) continue;
    std::vector<layout::Value> values;
    for (const auto& [name, value] : t.values) Add(&values, name, value);
    ok &= layout::WriteKey(std::string(kTasks) + "\\" + old.taskPrefix.at(i) + SignedDecimal(i), values);
  }
  // Decoys: a complete, valid task under a name no loop forms.
  for (const std::wstring& decoy : old.taskDecoys) {
    suite::RegKey task;
    ok &= suite_test::CreateWideSubkey(kTasks, decoy, &task);
    ok &= layout::WriteValues(task.get(),
                              {layout::Dword("ChNum", 1), layout::Dword("Mode", 1), layout::Dword("Daily", 1)});
  }
  for (const auto& [number, name] : old.codecNames) {
    std::vector<layout::Value> values;
    Add(&values, "Name", name);
    ok &= layout::WriteKey(std::string(kCodec) + "\\" + Decimal(number), values);
  }
  if (old.profileKeyExists) {
    std::vector<layout::Value> values;
    for (const auto& [name, value] : old.profileNames) Add(&values, name, value);
    ok &= layout::WriteKey(kProfile, values);
  }
  if (old.channelKeyExists) {
    std::vector<layout::Value> values;
    Add(&values, "Total Channel", old.totalChannel);
    ok &= layout::WriteKey(kChannel, values);
    for (const std::wstring& decoy : old.channelDecoys) {
      suite::RegKey ch;
      ok &= suite_test::CreateWideSubkey(kChannel, decoy, &ch);
      ok &= layout::WriteValues(ch.get(), {layout::Dword("Frequence", 4242)});
    }
    for (const auto& [i, c] : old.channels) {
      if (!c.exists) continue;
      std::vector<layout::Value> channel;
      Add(&channel, "Frequence", c.frequence);
      Add(&channel, "Name", c.name);
      Add(&channel, "Preset", c.preset);
      Add(&channel, "Favor", c.favor);
      ok &= layout::WriteKey(std::string(kChannel) + "\\" + old.channelPrefix.at(i) + SignedDecimal(i), channel);
    }
  }
  if (old.dataExists) ok &= layout::WriteKey(kData, {layout::Dword("converted before", 0x5a5a5a5a)});
  return ok;
}

// The task records the conversion must write, in order. Daily tasks carry
// the run's date, filled in by the comparison.
struct ExpectedTask {
  Bytes record;
  bool daily = false;
};

std::vector<ExpectedTask> ModelTasks(const OldLayout& old, bool* numOfTaskWritten) {
  std::vector<ExpectedTask> out;
  *numOfTaskWritten = old.wardenExists;
  if (!old.wardenExists) return out;
  // The loop runs i from 0 while i < TaskNum (unsigned); only the indices
  // whose subkey exists matter, in increasing order.
  const std::uint32_t taskNum = NumberOr0(old.taskNum);
  for (const auto& [i, t] : old.tasks) {
    if (i >= taskNum || !t.exists) continue;
    std::uint32_t channel = 0, mode = 0, daily = 0;
    if (!ReadsAsNumber(t.Get("ChNum"), &channel) || !ReadsAsNumber(t.Get("Mode"), &mode) ||
        !ReadsAsNumber(t.Get("Daily"), &daily))
      continue;
    ExpectedTask e;
    e.record.assign(kTaskRecordSize, 0);
    Bytes& r = e.record;
    Put32(r, 0, mode);
    Put32(r, 4, channel);
    Put32(r, 8, daily);
    Put32(r, 44, NumberOr0(t.Get("Lapse")));
    std::uint32_t compress = NumberOr0(t.Get("Compress"));
    std::string name;
    bool named = false;
    if (mode & 0x100u) {
      Put32(r, 48, compress);
      auto codec = old.codecNames.find(compress >> 16);
      if (codec != old.codecNames.end()) named = ReadsAsText(codec->second, &name);
    } else {
      std::uint32_t mts = NumberOr0(t.Get("MTS_mode"));
      Put32(r, 48, (compress & 0xFFu) | (mts & 0xFFu) << 8 | ((mts >> 16) & 1u) << 16 | ((mts >> 17) & 1u) << 24);
      auto profile = old.profileNames.find(SignedDecimal(compress));
      if (old.profileKeyExists && profile != old.profileNames.end()) named = ReadsAsText(profile->second, &name);
    }
    if (named) PutText(r, 128, 128, name);
    e.daily = daily != 0;
    if (!e.daily) {
      Put16(r, 12, NumberOr0(t.Get("Year")));
      Put16(r, 14, NumberOr0(t.Get("Month")));
      Put16(r, 18, NumberOr0(t.Get("Day")));
      Put16(r, 28, NumberOr0(t.Get("_Year")));
      Put16(r, 30, NumberOr0(t.Get("_Month")));
      Put16(r, 34, NumberOr0(t.Get("_Day")));
    }
    Put16(r, 20, NumberOr0(t.Get("Hour")));
    Put16(r, 22, NumberOr0(t.Get("Minute")));
    Put16(r, 24, NumberOr0(t.Get("Second")));
    Put16(r, 36, NumberOr0(t.Get("_Hour")));
    Put16(r, 38, NumberOr0(t.Get("_Minute")));
    Put16(r, 40, NumberOr0(t.Get("_Second")));
    std::string text;
    if (ReadsAsText(t.Get("Comments"), &text)) PutText(r, 511, 513, text);
    if (ReadsAsText(t.Get("SaveAs"), &text)) PutText(r, 256, 255, text);
    out.push_back(e);
  }
  return out;
}

struct ExpectedFm {
  bool converts = false;     // Data created, tables and count written
  bool beyondTable = false;  // more distinct frequencies than the table holds
  std::map<std::uint32_t, Bytes> records;
  Bytes presetTable, channelTable;
  std::uint32_t total = 0;
};

ExpectedFm ModelFm(const OldLayout& old) {
  ExpectedFm e;
  std::uint32_t total = 0;
  if (!old.channelKeyExists || old.dataExists || !ReadsAsNumber(old.totalChannel, &total) || total == 0) return e;
  e.converts = true;
  e.presetTable.assign(40, 0);
  e.channelTable.assign(kTableEntries * 4, 0);
  std::uint32_t d = 0;
  for (const auto& [i, c] : old.channels) {
    if (i >= total || !c.exists) continue;
    std::uint32_t f = 0;
    if (!ReadsAsNumber(c.frequence, &f)) continue;
    auto it = e.records.find(f);
    if (it != e.records.end()) {
      Bytes& r = it->second;
      std::uint32_t favor = 0, preset = 0;
      if (U32At(r, 8) == 0 && ReadsAsNumber(c.favor, &favor) && favor != 0) Put32(r, 8, favor);
      std::uint32_t have = U32At(r, 4);
      if ((have < 1 || have > 10) && ReadsAsNumber(c.preset, &preset) && preset >= 1 && preset <= 10) {
        Put32(r, 4, preset);
        Put32(e.presetTable, 4 * (preset - 1), f);
      }
      continue;
    }
    if (d >= kTableEntries) {
      e.beyondTable = true;
      continue;
    }
    Bytes r(kChannelRecordSize, 0);
    Put32(r, 0, d);
    Put32(r, 12, f);
    Put32(e.channelTable, 4 * d, f);
    if (c.name.present && c.name.data.size() <= 255) std::copy(c.name.data.begin(), c.name.data.end(), r.begin() + 16);
    std::uint32_t preset = NumberOr0(c.preset);
    Put32(r, 8, NumberOr0(c.favor));
    if (preset >= 1 && preset <= 10) {
      Put32(e.presetTable, 4 * (preset - 1), f);
      Put32(r, 4, preset);
    }
    e.records[f] = r;
    ++d;
  }
  e.total = d;
  return e;
}

// ---- the checks -----------------------------------------------------------

void CheckTasks(const OldLayout& old, const SYSTEMTIME& before, const SYSTEMTIME& after) {
  bool numOfTaskWritten = false;
  std::vector<ExpectedTask> expected = ModelTasks(old, &numOfTaskWritten);

  ASSERT_EQ(layout::KeyExists(kWarden), old.wardenExists);
  if (!old.wardenExists) return;
  Stored numOfTask;
  ASSERT_EQ(ReadStored(kWarden, "NumOfTask", &numOfTask), numOfTaskWritten);
  ASSERT_EQ(numOfTask.type, static_cast<DWORD>(REG_DWORD));
  ASSERT_EQ(numOfTask.data.size(), 4u);
  const std::uint32_t n = U32At(numOfTask.data, 0);
  EXPECT_EQ(n, expected.size()) << "NumOfTask";
  Stored taskNum;
  EXPECT_EQ(ReadStored(kWarden, "TaskNum", &taskNum), old.taskNum.present) << "the old count stays";

  if (!layout::KeyExists(kTasks)) {
    EXPECT_EQ(n, 0u) << "records counted without their key";
    return;
  }
  std::map<std::string, Stored> values = ReadAllValues(kTasks);
  EXPECT_EQ(values.size(), n) << "TaskToDo holds exactly the counted records";
  for (std::uint32_t k = 0; k < n; ++k) {
    auto it = values.find(Decimal(k));
    if (it == values.end()) {
      ADD_FAILURE() << "record " << k << " of " << n << " is missing";
      continue;
    }
    const Bytes& got = it->second.data;
    EXPECT_EQ(it->second.type, static_cast<DWORD>(REG_BINARY)) << "record " << k;
    if (got.size() != kTaskRecordSize) {
      ADD_FAILURE() << "record " << k << " has " << got.size() << " bytes";
      continue;
    }
    // What holds for every record, whatever its input.
    for (std::size_t zero : {16u, 26u, 32u, 42u}) EXPECT_EQ(got[zero] | got[zero + 1], 0) << "record " << k << " offset " << zero;
    for (std::size_t i = 52; i < 128; ++i) EXPECT_EQ(got[i], 0) << "record " << k << " unused offset " << i;
    EXPECT_NE(std::memchr(&got[128], 0, 128), nullptr) << "record " << k << " name unterminated";
    EXPECT_NE(std::memchr(&got[256], 0, 255), nullptr) << "record " << k << " SaveAs unterminated";
    EXPECT_EQ(got[1023], 0) << "record " << k << " comment unterminated";
    if (k >= expected.size()) continue;
    Bytes want = expected[k].record;
    if (expected[k].daily) {
      // The run's UTC date, taken once: the date before or after the run.
      std::uint32_t year = got[12] | got[13] << 8, month = got[14] | got[15] << 8, day = got[18] | got[19] << 8;
      bool isBefore = year == before.wYear && month == before.wMonth && day == before.wDay;
      bool isAfter = year == after.wYear && month == after.wMonth && day == after.wDay;
      EXPECT_TRUE(isBefore || isAfter) << "record " << k << " daily date " << year << "-" << month << "-" << day;
      for (std::size_t o : {12u, 28u}) {
        Put16(want, o, year);
        Put16(want, o + 2, month);
        Put16(want, o + 6, day);
      }
    }
    EXPECT_TRUE(want == got) << "record " << k << ": " << FirstDifference(want, got);
  }
}

void CheckFm(const OldLayout& old, const std::map<std::string, Stored>& listBefore) {
  ExpectedFm expected = ModelFm(old);
  if (!old.channelKeyExists) {
    EXPECT_FALSE(layout::KeyExists(kChannel));
    return;
  }
  ASSERT_TRUE(layout::KeyExists(kChannel));
  if (!expected.converts) {
    // Nothing to convert, or converted before: the list key is as it was.
    EXPECT_EQ(layout::KeyExists(kData), old.dataExists);
    std::map<std::string, Stored> now = ReadAllValues(kChannel);
    EXPECT_EQ(now.size(), listBefore.size()) << "values of the channel key changed";
    for (const auto& [name, s] : listBefore) {
      auto it = now.find(name);
      EXPECT_TRUE(it != now.end() && it->second.data == s.data) << "value " << name << " changed";
    }
    return;
  }

  Stored total, table, presets;
  ASSERT_TRUE(ReadStored(kChannel, "Total Channel", &total));
  ASSERT_TRUE(ReadStored(kChannel, "Channel", &table));
  ASSERT_TRUE(ReadStored(kChannel, "Preset", &presets));
  EXPECT_EQ(total.type, static_cast<DWORD>(REG_DWORD));
  ASSERT_EQ(total.data.size(), 4u);
  ASSERT_EQ(table.data.size(), kTableEntries * 4);
  ASSERT_EQ(presets.data.size(), 40u);
  const std::uint32_t d = U32At(total.data, 0);
  EXPECT_LE(d, kTableEntries) << "Total Channel beyond the table";

  ASSERT_TRUE(layout::KeyExists(kData));
  std::map<std::string, Stored> records = ReadAllValues(kData);
  EXPECT_EQ(records.size(), d) << "Total Channel equals the records written";

  // The records, the channel table and the preset table hold together.
  for (const auto& [name, s] : records) {
    if (s.data.size() != kChannelRecordSize) {
      ADD_FAILURE() << "record " << name << " has " << s.data.size() << " bytes";
      continue;
    }
    EXPECT_EQ(s.type, static_cast<DWORD>(REG_BINARY)) << "record " << name;
    const std::uint32_t index = U32At(s.data, 0), preset = U32At(s.data, 4), frequency = U32At(s.data, 12);
    EXPECT_EQ(name, SignedDecimal(frequency)) << "record named by its frequency";
    EXPECT_LT(index, d) << "record " << name;
    if (index < kTableEntries) {
      EXPECT_EQ(U32At(table.data, 4 * index), frequency) << "record " << name;
    }
    EXPECT_LE(preset, 10u) << "record " << name;
    for (std::size_t i = 16 + 255; i < kChannelRecordSize; ++i)
      if (s.data[i] != 0) {
        ADD_FAILURE() << "record " << name << " byte " << i << " beyond the name's 255 bytes";
        break;
      }
  }
  for (std::uint32_t k = 0; k < kTableEntries; ++k) {
    const std::uint32_t f = U32At(table.data, 4 * k);
    if (k >= d) {
      EXPECT_EQ(f, 0u) << "channel table entry " << k << " beyond the count";
      continue;
    }
    if (f == 0) continue;
    auto it = records.find(SignedDecimal(f));
    if (it == records.end() || it->second.data.size() != kChannelRecordSize)
      ADD_FAILURE() << "channel table entry " << k << " (" << f << ") has no record";
    else
      EXPECT_EQ(U32At(it->second.data, 0), k) << "channel table entry " << k;
  }
  for (std::uint32_t k = 0; k < 10; ++k) {
    const std::uint32_t f = U32At(presets.data, 4 * k);
    if (f == 0) continue;
    auto it = records.find(SignedDecimal(f));
    if (it == records.end() || it->second.data.size() != kChannelRecordSize)
      ADD_FAILURE() << "preset " << k + 1 << " (" << f << ") has no record";
    else
      EXPECT_EQ(U32At(it->second.data, 4), k + 1) << "preset " << k + 1 << " names a record without it";
  }

  // Beyond the table the handling of the extra frequencies is ours to
  // choose; short of it the result is exactly the model's.
  if (expected.beyondTable) {
    EXPECT_EQ(d, kTableEntries);
    return;
  }
  EXPECT_EQ(d, expected.total) << "Total Channel";
  EXPECT_TRUE(table.data == expected.channelTable) << "channel table: " << FirstDifference(expected.channelTable, table.data);
  EXPECT_TRUE(presets.data == expected.presetTable) << "preset table: " << FirstDifference(expected.presetTable, presets.data);
  for (const auto& [f, want] : expected.records) {
    auto it = records.find(SignedDecimal(f));
    if (it == records.end()) {
      ADD_FAILURE() << "record " << SignedDecimal(f) << " missing";
      continue;
    }
    EXPECT_TRUE(it->second.data == want) << "record " << SignedDecimal(f) << ": " << FirstDifference(want, it->second.data);
  }
}

std::string Summary(const OldLayout& old) {
  std::ostringstream out;
  std::uint32_t n = 0;
  out << "tasks " << old.tasks.size() << ", TaskNum "
      << (ReadsAsNumber(old.taskNum, &n) ? std::to_string(n) : old.taskNum.present ? "unreadable" : "missing");
  out << "; channels " << old.channels.size() << ", Total Channel "
      << (ReadsAsNumber(old.totalChannel, &n) ? std::to_string(n) : old.totalChannel.present ? "unreadable" : "missing");
  if (!old.wardenExists) out << ", no ZKWarden";
  if (!old.channelKeyExists) out << ", no Channel key";
  if (old.tasks.count(kExtremeIndices[0])) out << ", tasks at extreme indices";
  if (old.channels.count(kExtremeIndices[0])) out << ", channels at extreme indices";
  if (!old.taskDecoys.empty() || !old.channelDecoys.empty()) out << ", decoy subkeys";
  for (const auto* decoys : {&old.taskDecoys, &old.channelDecoys}) {
    for (const std::wstring& name : *decoys) {
      if (name.size() == 255) {
        out << (decoys == &old.taskDecoys ? ", task" : ", channel") << " names of 255 characters";
        break;
      }
    }
  }
  bool numOfTask = false;
  const ExpectedFm fm = ModelFm(old);
  out << "; expect " << ModelTasks(old, &numOfTask).size() << " task records, ";
  if (!fm.converts) out << "no channel conversion";
  else if (fm.beyondTable) out << "channel records capped at the table";
  else out << fm.total << " channel records";
  if (old.dataExists) out << ", converted before";
  return out.str();
}

// Whether the conversion of the layout writes more to one key (the task
// records, the channel records, each named with at most 11 characters) than
// Windows 95 takes, and this is 95.
bool Win95RefusesAConversionKey(const OldLayout& old) {
  bool numOfTaskWritten = false;
  size_t tasks = 0;
  for (const ExpectedTask& task : ModelTasks(old, &numOfTaskWritten)) tasks += task.record.size() + 11;
  size_t channels = 0;
  for (const auto& [frequency, record] : ModelFm(old).records) channels += record.size() + 11;
  return layout::Win95RefusesKeyOf(tasks) || layout::Win95RefusesKeyOf(channels);
}

std::vector<std::uint64_t> Seeds() {
  if (const char* one = std::getenv("SUITE_HOSTILE_SEED")) return {std::strtoull(one, nullptr, 10)};
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t s = 1; s <= 20; ++s) seeds.push_back(s);
  return seeds;
}

TEST(RegmigrateHostile, RandomOldLayoutsConvertConsistently) {
  const std::string program = suite_test::BuiltFile(SUITE_REGMIGRATE_EXE);
  for (std::uint64_t seed : Seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun alone with SUITE_HOSTILE_SEED=" + std::to_string(seed) + ")");
    suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, layout::kSuite);
    const OldLayout old = Generate(seed);
    if (Win95RefusesAConversionKey(old)) {
      std::printf("seed %llu: not run: its records pass the 64 KB of values that a key of Windows 95 holds\n",
                  static_cast<unsigned long long>(seed));
      continue;
    }
    ASSERT_TRUE(WriteOldLayout(old));
    const std::map<std::string, Stored> listBefore = ReadAllValues(kChannel);

    SYSTEMTIME before{}, after{};
    GetSystemTime(&before);
    const DWORD start = GetTickCount();
    const DWORD exitCode = suite_test::RunProgram(program, "", 120000);
    const DWORD elapsed = GetTickCount() - start;
    GetSystemTime(&after);
    std::printf("seed %llu: %s; regmigrate %lu ms, exit code %lu\n", static_cast<unsigned long long>(seed),
                Summary(old).c_str(), static_cast<unsigned long>(elapsed), static_cast<unsigned long>(exitCode));
    std::fflush(stdout);
    ASSERT_NE(exitCode, 0xFFFFFFFFu) << "regmigrate did not start or did not end within 120 s";
    ASSERT_LT(exitCode, 0xC0000000u) << "regmigrate ended by an exception";

    CheckTasks(old, before, after);
    CheckFm(old, listBefore);
  }
  suite_test::DeleteRegistryTree(HKEY_LOCAL_MACHINE, layout::kSuite);
}

}  // namespace
