// Both migrations run in process while the registry refuses writes as the
// real targets can (Windows 95's 64 KB of values per key, a full disk at a
// chosen write): what they leave behind must still hold together. Counts name
// only written records, and the channel tables only point at records that
// exist and say so. The refusal model itself is checked first.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "caller.h"
#include "old_layout.h"
#include "registry_refusal.h"
#include "row_trace.h"
#include "suitelib/owners.h"
#include "translator_app.h"

namespace {

using layout::Bytes;
using layout::Dword;
using layout::Text;
using refusal::RefusingRegistry;
using refusal::Rules;
using refusal::Write;

DWORD U32At(const std::string& data, size_t offset) {
  if (data.size() < offset + 4) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(data.data() + offset);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24);
}

std::string FrequencyName(DWORD frequency) { return std::to_string(static_cast<LONG>(frequency)); }

// --- The model on a scratch key of its own -------------------------------

constexpr const char* kScratch = "Software\\Haldrun\\RefusalModel";

LONG Set(const char* name, DWORD size) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegCreateKeyA(HKEY_LOCAL_MACHINE, kScratch, key.put())) != ERROR_SUCCESS) return -1;
  const std::string data(size, 'd');
  return RegSetValueExA(key.get(), name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()), size);
}

TEST(RefusalModel, KeyAndValueLimitsAndChosenWrites) {
  layout::DeleteTree(kScratch);
  Rules rules;
  rules.win95KeyLimit = true;
  rules.win9xValueLimit = true;
  rules.refusedNumbers = {7};
  RefusingRegistry model(rules);
  ASSERT_TRUE(model.installed());
  // Four values of 16,000 bytes with one-letter names: 64,004 bytes.
  struct Row {
    const char* name;
    DWORD size;
    LONG want;
  } rows[] = {
      /* 1 */ {"a", 16000, ERROR_SUCCESS},
      /* 2 */ {"b", 16000, ERROR_SUCCESS},
      /* 3 */ {"c", 16000, ERROR_SUCCESS},
      /* 4 */ {"d", 16000, ERROR_SUCCESS},
      /* 5 */ {"big", 16301, refusal::kValueLimitError},
      /* 6 */ {"e", 1530, ERROR_SUCCESS},
      /* 7 */ {"f", 0, ERROR_REGISTRY_IO_FAILED},  // would fit, but is the chosen write
      /* 8 */ {"f", 0, ERROR_SUCCESS},             // 65,536: exactly at the limit
      /* 9 */ {"g", 0, refusal::kKeyLimitError},   // one byte (its name) past it
      /* 10 */ {"a", 16000, ERROR_SUCCESS},        // a replacement of the same size fits
      /* 11 */ {"A", 16001, refusal::kKeyLimitError},  // one byte more does not
      /* 12 */ {"e", 1, ERROR_SUCCESS},                // shrinking makes room
      /* 13 */ {"h", 1528, ERROR_SUCCESS},
      /* 14 */ {"i", 0, refusal::kKeyLimitError},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    EXPECT_EQ(rows[i].want, Set(rows[i].name, rows[i].size))
        << suite_test::RowTrace("write", i + 1, "name", rows[i].name, "size", rows[i].size);
  ASSERT_EQ(14u, model.writes().size());
  EXPECT_TRUE(model.writes()[0].In(kScratch)) << model.writes()[0].key;
  EXPECT_EQ("big", model.writes()[4].value);
  EXPECT_EQ(5u, model.refused().size());
  layout::DeleteTree(kScratch);
}

// --- The recording tasks -------------------------------------------------

// Old tasks 0 to count-1; task i is on channel 100 + i.
void WriteTasks(suite_test::Caller caller, int count) {
  const auto trace = caller.Trace();
  ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("TaskNum", static_cast<DWORD>(count))}));
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(layout::WriteKey(std::string(layout::kTasks) + "\\task" + std::to_string(i),
                                 {Dword("ChNum", 100 + i), Dword("Mode", 1), Dword("Daily", 0)}));
  }
}

// The channels of the written task records in record order. "NumOfTask"
// must name exactly the records that are there.
std::vector<DWORD> WrittenTaskChannels(suite_test::Caller caller) {
  const auto trace = caller.Trace();
  const layout::Values warden = layout::ReadValues(layout::kWarden);
  const layout::Values records = layout::ReadValues(layout::kTasks);
  std::vector<DWORD> channels;
  if (warden.count("NumOfTask") == 0) {
    ADD_FAILURE() << "no NumOfTask";
    return channels;
  }
  const DWORD count = U32At(warden.at("NumOfTask").second, 0);
  for (DWORD i = 0; i < count; ++i) {
    const auto found = records.find(std::to_string(i));
    if (found == records.end()) {
      ADD_FAILURE() << "NumOfTask " << count << " names record " << i << ", which is missing";
      continue;
    }
    channels.push_back(U32At(found->second.second, 4));
  }
  EXPECT_EQ(0u, records.count(std::to_string(count))) << "a record beyond NumOfTask " << count;
  return channels;
}

class RefusedWrites : public layout::FreshLayout<> {
 protected:
  // Each runs its migration under the refusal model; gives the refused writes.
  std::vector<Write> MigrateTasks(suite_test::Caller caller, const Rules& rules) {
    return Migrate(caller, rules, &CTranslatorApp::MigrateRecordingTasks);
  }
  std::vector<Write> MigrateChannels(suite_test::Caller caller, const Rules& rules) {
    return Migrate(caller, rules, &CTranslatorApp::MigrateFmChannels);
  }

 private:
  std::vector<Write> Migrate(suite_test::Caller caller, const Rules& rules, void (CTranslatorApp::*migration)()) {
    const auto trace = caller.Trace();
    RefusingRegistry model(rules);
    EXPECT_TRUE(model.installed());
    (app_.*migration)();
    return model.refused();
  }
  CTranslatorApp app_;
};

TEST_F(RefusedWrites, TasksUnderWindows95KeyLimitAreAPrefix) {
  WriteTasks(SUITE_HERE, 100);
  Rules rules;
  rules.win95KeyLimit = true;
  rules.win9xValueLimit = true;
  const std::vector<Write> refused = MigrateTasks(SUITE_HERE, rules);
  const std::vector<DWORD> channels = WrittenTaskChannels(SUITE_HERE);
  ASSERT_FALSE(refused.empty()) << "100 records of 1024 bytes must pass 64 KB";
  EXPECT_GT(channels.size(), 50u);
  for (size_t i = 0; i < channels.size(); ++i) EXPECT_EQ(100 + i, channels[i]) << "record " << i;
  for (const Write& w : refused) {
    EXPECT_TRUE(w.In(layout::kTasks)) << "refused write " << w.number << " to " << w.key;
    EXPECT_EQ(std::to_string(channels.size()), w.value) << "refused write " << w.number;
  }
}

TEST_F(RefusedWrites, LaterTasksCloseTheGapOfARefusedRecord) {
  // Each task's record is one write, in task order, before "NumOfTask".
  struct Case {
    std::vector<int> refusedNumbers;
    std::vector<DWORD> channels;
  } cases[] = {
      /* 0 */ {{1}, {101, 102, 103, 104}},
      /* 1 */ {{3}, {100, 101, 103, 104}},
      /* 2 */ {{5}, {100, 101, 102, 103}},
      /* 3 */ {{3, 4}, {100, 101, 104}},  // the retry of record 2 fails too
  };
  for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
    SCOPED_TRACE(testing::Message() << "refused writes " << testing::PrintToString(cases[c].refusedNumbers));
    layout::DeleteTree(layout::kVideo);
    WriteTasks(SUITE_HERE, 5);
    Rules rules;
    rules.refusedNumbers = cases[c].refusedNumbers;
    rules.error = ERROR_DISK_FULL;
    const std::vector<Write> refused = MigrateTasks(SUITE_HERE, rules);
    ASSERT_EQ(cases[c].refusedNumbers.size(), refused.size());
    EXPECT_TRUE(refused[0].In(layout::kTasks)) << refused[0].key;
    EXPECT_EQ(cases[c].channels, WrittenTaskChannels(SUITE_HERE));
  }
}

// --- The FM channel list -------------------------------------------------

// One old channel; -1 leaves a value out.
struct OldChannel {
  DWORD frequency;
  int preset;
  int favor;
};

void WriteChannels(suite_test::Caller caller, const std::vector<OldChannel>& channels) {
  const auto trace = caller.Trace();
  ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Dword("Total Channel", static_cast<DWORD>(channels.size()))}));
  for (size_t i = 0; i < channels.size(); ++i) {
    std::vector<layout::Value> values = {Dword("Frequence", channels[i].frequency)};
    if (channels[i].preset >= 0) values.push_back(Dword("Preset", static_cast<DWORD>(channels[i].preset)));
    if (channels[i].favor >= 0) values.push_back(Dword("Favor", static_cast<DWORD>(channels[i].favor)));
    ASSERT_TRUE(layout::WriteKey(std::string(layout::kChannel) + "\\Channel" + std::to_string(i), values));
  }
}

// The converted list as it stands in the registry.
struct ChannelList {
  std::map<DWORD, std::string> records;  // by the frequency their name gives
  std::vector<DWORD> preset;
  std::vector<DWORD> channel;
  DWORD count = 0;
};

ChannelList ReadChannelList(suite_test::Caller caller) {
  const auto trace = caller.Trace();
  ChannelList list;
  for (const auto& value : layout::ReadValues(layout::kData))
    list.records[static_cast<DWORD>(std::stoul(value.first))] = value.second.second;
  const layout::Values tables = layout::ReadValues(layout::kChannel);
  const auto table = [&tables](const char* name, size_t entries) {
    std::vector<DWORD> result(entries);
    const auto found = tables.find(name);
    EXPECT_NE(tables.end(), found) << "no " << name << " table";
    if (found == tables.end()) return result;
    EXPECT_EQ(entries * 4, found->second.second.size()) << name;
    for (size_t k = 0; k < entries; ++k) result[k] = U32At(found->second.second, k * 4);
    return result;
  };
  list.preset = table("Preset", 10);
  list.channel = table("Channel", 1024);
  const auto total = tables.find("Total Channel");
  EXPECT_NE(tables.end(), total) << "no Total Channel";
  if (total != tables.end()) list.count = U32At(total->second.second, 0);
  return list;
}

// The count names exactly the records; every table entry points at a record
// that says so, and every record at its channel-table entry.
void ExpectBound(suite_test::Caller caller, const ChannelList& list, const std::string& what) {
  const auto trace = caller.Trace();
  EXPECT_EQ(list.records.size(), list.count) << what << ": records and Total Channel";
  for (const auto& record : list.records) {
    const DWORD frequency = record.first;
    const DWORD index = U32At(record.second, 0);
    ASSERT_EQ(528u, record.second.size()) << what << ": record " << frequency;
    EXPECT_EQ(frequency, U32At(record.second, 12)) << what << ": record " << frequency << " frequency";
    EXPECT_LT(index, list.count) << what << ": record " << frequency << " index beyond the count";
    if (index < list.channel.size()) {
      EXPECT_EQ(frequency, list.channel[index]) << what << ": record " << frequency << " index " << index;
    }
  }
  for (size_t k = 0; k < list.channel.size(); ++k) {
    if (k < list.count) {
      EXPECT_NE(0u, list.channel[k]) << what << ": channel entry " << k << " empty";
    }
    if (list.channel[k] == 0) continue;
    const auto found = list.records.find(list.channel[k]);
    if (found == list.records.end()) {
      ADD_FAILURE() << what << ": channel entry " << k << " names " << list.channel[k] << ", which has no record";
      continue;
    }
    EXPECT_EQ(k, U32At(found->second, 0)) << what << ": channel entry " << k;
  }
  for (size_t k = 0; k < list.preset.size(); ++k) {
    if (list.preset[k] == 0) continue;
    const auto found = list.records.find(list.preset[k]);
    if (found == list.records.end()) {
      ADD_FAILURE() << what << ": preset " << k + 1 << " names " << list.preset[k] << ", which has no record";
      continue;
    }
    EXPECT_EQ(k + 1, U32At(found->second, 4)) << what << ": preset " << k + 1 << " record " << list.preset[k];
  }
}

TEST_F(RefusedWrites, ChannelsUnderWindows95KeyLimitAreABoundPrefix) {
  // 200 distinct frequencies with presets (some out of range) and favourites;
  // every fourth channel repeats an earlier frequency, merging into its
  // record or claiming a preset, inside and beyond what fits.
  std::vector<OldChannel> old;
  for (int i = 0; i < 200; ++i) {
    old.push_back({static_cast<DWORD>(8750 + 10 * i), i % 13 == 0 ? -1 : i % 13, i % 3 == 0 ? -1 : i % 3});
    if (i % 4 == 3) old.push_back({static_cast<DWORD>(8750 + 10 * (i / 2)), (i / 4) % 11, 4});
  }
  WriteChannels(SUITE_HERE, old);
  MigrateChannels(SUITE_HERE, Rules());
  const ChannelList full = ReadChannelList(SUITE_HERE);
  ASSERT_EQ(200u, full.count);
  ExpectBound(SUITE_HERE, full, "without refusals");

  layout::DeleteTree(layout::kVideo);
  WriteChannels(SUITE_HERE, old);
  Rules rules;
  rules.win95KeyLimit = true;
  rules.win9xValueLimit = true;
  const std::vector<Write> refused = MigrateChannels(SUITE_HERE, rules);
  const ChannelList limited = ReadChannelList(SUITE_HERE);
  ExpectBound(SUITE_HERE, limited, "under the limit");
  ASSERT_FALSE(refused.empty()) << "200 records of 528 bytes must pass 64 KB";
  EXPECT_GT(limited.count, 100u);
  EXPECT_LT(limited.count, 200u);
  // The first distinct frequencies, in list order, each as the whole run
  // would have written it.
  for (DWORD k = 0; k < limited.count; ++k) EXPECT_EQ(full.channel[k], limited.channel[k]) << "channel entry " << k;
  for (const auto& record : limited.records)
    EXPECT_EQ("same", layout::Difference(full.records.at(record.first), record.second)) << "record " << record.first;
  for (const Write& w : refused)
    EXPECT_TRUE(w.In(layout::kData)) << "refused write " << w.number << " of " << w.value << " to " << w.key;
}

std::string Channel(DWORD index, DWORD preset, DWORD favorite, DWORD frequency) {
  return Bytes(528).U32(0, index).U32(4, preset).U32(8, favorite).U32(12, frequency).str();
}

const DWORD kA = 8750, kB = 9120, kC = 10470, kD = 10800;

bool RecordOfB(const Write& w) { return w.In(layout::kData) && w.value == FrequencyName(kB); }

TEST_F(RefusedWrites, ARefusedNewFrequencyGetsNoEntryAndNoIndex) {
  WriteChannels(SUITE_HERE, {{kA, 1, 1}, {kB, 2, -1}, {kC, 3, -1}, {kD, -1, 2}});
  Rules rules;
  rules.refuse = &RecordOfB;
  const std::vector<Write> refused = MigrateChannels(SUITE_HERE, rules);
  ASSERT_FALSE(refused.empty());
  ChannelList list = ReadChannelList(SUITE_HERE);
  ExpectBound(SUITE_HERE, list, "B refused");
  ASSERT_EQ(3u, list.records.size());
  EXPECT_EQ("same", layout::Difference(Channel(0, 1, 1, kA), list.records[kA]));
  EXPECT_EQ("same", layout::Difference(Channel(1, 3, 0, kC), list.records[kC]));  // C takes B's index
  EXPECT_EQ("same", layout::Difference(Channel(2, 0, 2, kD), list.records[kD]));
  EXPECT_EQ((std::vector<DWORD>{kA, 0, kC, 0, 0, 0, 0, 0, 0, 0}), list.preset);
  EXPECT_EQ((std::vector<DWORD>{kA, kC, kD}), std::vector<DWORD>(list.channel.begin(), list.channel.begin() + 3));
}

// Every key the program would make is refused, as a key whose access list
// forbids new subkeys refuses it.
LONG WINAPI RefusedCreateKeyExA(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY,
                                LPDWORD) {
  return ERROR_ACCESS_DENIED;
}

// "Data" can neither be opened nor made: nothing at all is written, so the
// old count and list stay for a later run, which converts them.
TEST_F(RefusedWrites, WithoutDataNothingIsWritten) {
  WriteChannels(SUITE_HERE, {{kA, 1, 1}, {kB, 2, -1}, {kA, -1, 3}});
  const layout::Values before = layout::ReadValues(layout::kChannel);
  {
    iat::Replacement refusing("ADVAPI32.dll", "RegCreateKeyExA", reinterpret_cast<void*>(&RefusedCreateKeyExA));
    ASSERT_TRUE(refusing.installed());
    RefusingRegistry model{Rules()};
    ASSERT_TRUE(model.installed());
    CTranslatorApp app;
    app.MigrateFmChannels();
    for (const Write& w : model.writes()) ADD_FAILURE() << "write of " << w.value << " to " << w.key;
  }
  EXPECT_EQ(before, layout::ReadValues(layout::kChannel));
  EXPECT_FALSE(layout::KeyExists(layout::kData));

  MigrateChannels(SUITE_HERE, Rules());
  const ChannelList list = ReadChannelList(SUITE_HERE);
  ExpectBound(SUITE_HERE, list, "the run after");
  EXPECT_EQ(2u, list.count);
}

// B's record taking preset 5, which A holds.
bool BClaimsPreset5(const Write& w) { return RecordOfB(w) && U32At(w.data, 4) == 5; }

TEST_F(RefusedWrites, ARefusedPresetClaimLeavesThePresetEntry) {
  WriteChannels(SUITE_HERE, {{kA, 5, -1}, {kB, -1, 1}, {kB, 5, -1}, {kC, 6, -1}});
  Rules rules;
  rules.refuse = &BClaimsPreset5;
  const std::vector<Write> refused = MigrateChannels(SUITE_HERE, rules);
  ASSERT_FALSE(refused.empty()) << "no write of B's record claimed preset 5";
  ChannelList list = ReadChannelList(SUITE_HERE);
  ExpectBound(SUITE_HERE, list, "B's claim refused");
  EXPECT_EQ("same", layout::Difference(Channel(0, 5, 0, kA), list.records[kA]));
  EXPECT_EQ((std::vector<DWORD>{0, 0, 0, 0, kA, kC, 0, 0, 0, 0}), list.preset);
  // B keeps what was written of it, if anything, but never preset 5.
  const auto b = list.records.find(kB);
  if (b != list.records.end()) {
    EXPECT_EQ(0u, U32At(b->second, 4));
  }
  ASSERT_EQ(1u, list.records.count(kC));
  EXPECT_EQ(6u, U32At(list.records[kC], 4));
}

}  // namespace
