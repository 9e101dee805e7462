// The channel plan: new records and their presets, merges of a repeated
// frequency, the table entries that follow each write, and a whole list
// planned and written.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "channel_plan.h"

namespace {

using translator::ChannelPlan;
using translator::ChannelRecord;
using translator::ChannelTables;
using translator::PlannedChannel;
using translator::ReadNumber;

// A number as read from the old data: its value, or absent.
std::string NumberText(ReadNumber n) { return n.present ? std::to_string(n.value) : "absent"; }

// Zero is what the tests expect in a preset entry that no written channel claims, and a count of 0
// makes the first written record take index 0.
ChannelTables EmptyTables() {
  ChannelTables t;
  std::memset(&t, 0, sizeof t);
  return t;
}

// A cleared plan on the heap (it is over half a megabyte).
std::unique_ptr<ChannelPlan> EmptyPlan() {
  // Plain new leaves the members unset. The clearing is what makes count 0, and PlanNewChannel
  // appends at count.
  std::unique_ptr<ChannelPlan> plan(new ChannelPlan);
  std::memset(plan.get(), 0, sizeof *plan);
  return plan;
}

// Plans and writes frequencies 1 to n without name, preset or favourite, as
// the channels that came before the one under test.
void WriteEarlierChannels(uint32_t n, ChannelPlan* plan, ChannelTables* t) {
  for (uint32_t f = 1; f <= n; ++f) {
    // The argument f - 1 is the channel's position in the list, so the claims rise from 0 in the
    // order of planning.
    translator::PlanNewChannel(f, nullptr, 0, ReadNumber{false, 0}, ReadNumber{false, 0}, f - 1, plan);
    PlannedChannel* planned = &plan->channels[plan->count - 1];
    // Preparing reads the table's count to give the index and committing raises that count, so
    // each pair must finish before the next record is prepared. Afterwards both counts have grown
    // by n.
    translator::PrepareChannelWrite(*t, planned);
    translator::CommitChannelWrite(planned, t);
  }
}

// Presets 1 to 10 are valid; any other value is stored as 0, while the favourite is stored as
// read. Three channels are written first, so the record under test must get index 3 and not merely
// the 0 of a cleared record.
TEST(ChannelRules, NewRecordsTakeTheNextPositionAndValidPresetsOnly) {
  struct Row {
    ReadNumber preset, favor;
    uint32_t wantPreset, wantFavor;
    bool presetEntry;
  };
  // The rows stand on both sides of each limit: 0 and 11 are refused, 10 is taken. 0xFFFFFFFF
  // would be -1 in a signed comparison and slip under the upper limit.
  const Row rows[] = {
      {{true, 4}, {true, 7}, 4, 7, true},     {{true, 11}, {false, 0}, 0, 0, false},
      {{true, 0}, {true, 0}, 0, 0, false},    {{false, 0}, {true, 1}, 0, 1, false},
      {{true, 10}, {false, 0}, 10, 0, true},  {{true, 0xFFFFFFFF}, {false, 0}, 0, 0, false},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(testing::Message() << "preset " << NumberText(rows[i].preset) << ", favourite "
                                    << NumberText(rows[i].favor));
    std::unique_ptr<ChannelPlan> plan = EmptyPlan();
    ChannelTables t = EmptyTables();
    WriteEarlierChannels(3, plan.get(), &t);
    // The length 6 counts the five letters and the closing NUL. The 3 after the favourite is the
    // list position.
    translator::PlanNewChannel(9870, "Radio", 6, rows[i].preset, rows[i].favor, 3, plan.get());
    ASSERT_EQ(4u, plan->count);
    PlannedChannel* planned = &plan->channels[3];
    // A reference into the plan, so the index that PrepareChannelWrite fills in below shows up
    // here without another lookup.
    const ChannelRecord& r = planned->record;
    EXPECT_EQ(0u, r.nIndex);  // given when it is written
    // The claim holds the list position in every row, even where the preset was refused; it counts
    // for the table only together with a valid preset.
    EXPECT_EQ(3u, planned->presetClaim);
    EXPECT_FALSE(planned->written);
    translator::PrepareChannelWrite(t, planned);
    EXPECT_EQ(3u, r.nIndex);
    EXPECT_EQ(9870u, r.nFrequency);
    EXPECT_EQ(rows[i].wantPreset, r.nPreset);
    EXPECT_EQ(rows[i].wantFavor, r.nFavorite);
    EXPECT_STREQ("Radio", r.szName);
    translator::CommitChannelWrite(planned, &t);
    translator::CommitPresetClaims(*plan, &t);
    EXPECT_TRUE(planned->written);
    EXPECT_EQ(4u, t.count);
    EXPECT_EQ(9870u, t.channel[3]);
    // Preset n lives in entry n - 1: preset 4 puts 9870 in entry 3, and the other nine entries
    // must stay 0.
    for (uint32_t k = 0; k < 10; ++k)
      EXPECT_EQ(rows[i].presetEntry && k + 1 == rows[i].wantPreset ? 9870u : 0u, t.preset[k]) << "preset entry " << k;
  }
}

// A length of 300 is cut to 255 characters. The loop starts at byte 255, so it checks the
// terminator as well as the unused rest of the field.
TEST(ChannelRules, NameCopiesAtMost255Bytes) {
  const std::string name(300, 'a');
  std::unique_ptr<ChannelPlan> plan = EmptyPlan();
  translator::PlanNewChannel(1, name.data(), 300, ReadNumber{false, 0}, ReadNumber{false, 0}, 0, plan.get());
  ASSERT_EQ(1u, plan->count);
  const ChannelRecord& r = plan->channels[0].record;
  EXPECT_EQ(std::string(255, 'a'), std::string(r.szName));
  for (size_t i = 255; i < sizeof r.szName; ++i) EXPECT_EQ(0, r.szName[i]) << "byte " << i;
}

// Preset and favourite merge independently: a non-zero value already held stays, and only a gap is
// filled. The claim moves to the merging position only when the preset itself is taken, so in the
// last row it becomes 7 although favourite 3 stays.
TEST(ChannelRules, MergesKeepTheFirstFavouriteAndTheFirstValidPreset) {
  struct Row {
    uint32_t havePreset, haveFavor;
    ReadNumber preset, favor;
    uint32_t wantPreset, wantFavor;
    bool claims;
  };
  const Row rows[] = {
      {0, 0, {true, 4}, {true, 1}, 4, 1, true},     // first without, second with
      {2, 1, {true, 4}, {true, 2}, 2, 1, false},    // first ones stay
      {0, 0, {true, 11}, {true, 0}, 0, 0, false},   // an invalid preset is not taken
      {0, 0, {false, 0}, {false, 0}, 0, 0, false},  // nothing to merge
      {0, 3, {true, 1}, {true, 9}, 1, 3, true},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(testing::Message() << "have preset " << rows[i].havePreset << ", have favourite "
                                    << rows[i].haveFavor << ", preset " << NumberText(rows[i].preset) << ", favourite "
                                    << NumberText(rows[i].favor));
    std::unique_ptr<ChannelPlan> plan = EmptyPlan();
    // Present with the value 0 has the same effect here as absent: the record starts without a
    // preset or favourite, and a merge may still supply them.
    translator::PlanNewChannel(500, "Radio", 6, ReadNumber{true, rows[i].havePreset},
                               ReadNumber{true, rows[i].haveFavor}, 0, plan.get());
    PlannedChannel* planned = translator::FindPlannedChannel(plan.get(), 500);
    ASSERT_NE(nullptr, planned);
    // Set by hand to a value that a new record does not have, so that a merge which reset or
    // reassigned the index would be noticed.
    planned->record.nIndex = 1;
    translator::PlanMergedChannel(rows[i].preset, rows[i].favor, 7, planned);
    const ChannelRecord& r = planned->record;
    EXPECT_EQ(rows[i].claims ? 7u : 0u, planned->presetClaim);
    EXPECT_EQ(rows[i].wantPreset, r.nPreset);
    EXPECT_EQ(rows[i].wantFavor, r.nFavorite);
    EXPECT_EQ(1u, r.nIndex);
    EXPECT_EQ(500u, r.nFrequency);
    EXPECT_STREQ("Radio", r.szName);
    EXPECT_EQ(1u, plan->count);
  }
}

// The claim here comes from a merge made after the record was written. A second CommitPresetClaims
// must still pick it up, replace 700 by 500 in entry 4, and leave the channel count at 2.
TEST(ChannelRules, APresetClaimChangesOnlyItsPresetEntry) {
  ChannelTables t = EmptyTables();
  t.preset[4] = 700;  // an earlier frequency took preset 5
  std::unique_ptr<ChannelPlan> plan = EmptyPlan();
  // Preset 11 is invalid, so frequency 500 is planned without a preset and the later merge is free
  // to give it preset 5.
  translator::PlanNewChannel(500, nullptr, 0, ReadNumber{true, 11}, ReadNumber{false, 0}, 0, plan.get());
  translator::PlanNewChannel(600, nullptr, 0, ReadNumber{false, 0}, ReadNumber{false, 0}, 1, plan.get());
  for (uint32_t r = 0; r < plan->count; ++r) {
    translator::PrepareChannelWrite(t, &plan->channels[r]);
    translator::CommitChannelWrite(&plan->channels[r], &t);
  }
  // No preset: nothing changes.
  translator::CommitPresetClaims(*plan, &t);
  EXPECT_EQ(700u, t.preset[4]);
  PlannedChannel* planned = translator::FindPlannedChannel(plan.get(), 500);
  ASSERT_NE(nullptr, planned);
  translator::PlanMergedChannel(ReadNumber{true, 5}, ReadNumber{false, 0}, 2, planned);
  translator::CommitPresetClaims(*plan, &t);
  EXPECT_EQ(500u, t.preset[4]);
  EXPECT_EQ(2u, t.count);
  for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(k == 4 ? 500u : 0u, t.preset[k]) << "entry " << k;
}

// A whole list planned, then written with some writes refused: indices and
// table entries go only to written records, and each preset entry to the
// written record with the latest claim of that preset in list order.
TEST(ChannelPlan, TablesNameOnlyWrittenRecords) {
  struct Channel {
    uint32_t frequency;
    uint32_t preset;  // 0: none read
  };
  struct Row {
    const char* what;
    std::vector<Channel> list;
    std::vector<uint32_t> refused;  // frequencies whose write fails
    std::vector<uint32_t> table;    // channel table, in index order
    uint32_t presetEntry[3];        // entries of presets 1 to 3
  };
  const uint32_t A = 100, B = 200, C = 300;
  // In the first row A is planned before B, but its preset comes from the merge at position 2,
  // later than B's claim at 1, so A wins: list order decides, not record order. In the fifth row A
  // already holds preset 1, so the merge with preset 2 is ignored and entry 1 stays 0; B's later
  // claim on preset 1 drops out with its failed write, which leaves A.
  const Row rows[] = {
      {"a merge claims last", {{A, 0}, {B, 3}, {A, 3}}, {}, {A, B}, {0, 0, A}},
      {"the last claimant's write fails", {{A, 0}, {B, 3}, {A, 3}}, {A}, {B}, {0, 0, B}},
      {"a new frequency claims last", {{A, 2}, {B, 0}, {C, 2}}, {}, {A, B, C}, {0, C, 0}},
      {"a refused frequency leaves its index to the next", {{A, 2}, {B, 0}, {C, 2}}, {B}, {A, C}, {0, C, 0}},
      {"the first claim stays when the later write fails", {{A, 1}, {B, 1}, {A, 2}}, {B}, {A}, {A, 0, 0}},
      {"every write fails", {{A, 1}, {B, 2}}, {A, B}, {}, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    std::unique_ptr<ChannelPlan> plan = EmptyPlan();
    for (uint32_t i = 0; i < row.list.size(); ++i) {
      const ReadNumber preset{row.list[i].preset != 0, row.list[i].preset};
      // The lookup decides between merging and adding, so a repeated frequency never gets a second
      // record.
      translator::PlannedChannel* planned = translator::FindPlannedChannel(plan.get(), row.list[i].frequency);
      if (planned != nullptr)
        translator::PlanMergedChannel(preset, ReadNumber{false, 0}, i, planned);
      else
        translator::PlanNewChannel(row.list[i].frequency, nullptr, 0, preset, ReadNumber{false, 0}, i, plan.get());
    }
    ChannelTables t = EmptyTables();
    for (uint32_t r = 0; r < plan->count; ++r) {
      translator::PlannedChannel* planned = &plan->channels[r];
      translator::PrepareChannelWrite(t, planned);
      bool refused = false;
      for (uint32_t f : row.refused) refused = refused || f == planned->record.nFrequency;
      // A failed write is imitated by leaving out the commit. The count then does not rise, so the
      // next record is prepared with the same index: with B refused, C gets index 1 and not 2.
      if (!refused) translator::CommitChannelWrite(planned, &t);
    }
    // Runs after all the writes, because whether the latest claimant of a preset was written is
    // not known before then.
    translator::CommitPresetClaims(*plan, &t);

    // Has to stop the test on a mismatch, since t.count is the bound for reading row.table below.
    ASSERT_EQ(row.table.size(), t.count) << row.what;
    for (uint32_t k = 0; k < t.count; ++k) {
      EXPECT_EQ(row.table[k], t.channel[k]) << row.what << ": table entry " << k;
      const translator::PlannedChannel* planned = translator::FindPlannedChannel(plan.get(), row.table[k]);
      ASSERT_NE(nullptr, planned) << row.what;
      EXPECT_EQ(k, planned->record.nIndex) << row.what << ": index of " << row.table[k];
    }
    for (uint32_t k = 0; k < 10; ++k)
      EXPECT_EQ(k < 3 ? row.presetEntry[k] : 0u, t.preset[k]) << row.what << ": preset " << k + 1;
  }
}

// Of 1030 different frequencies the first 1024 are planned and the last six are skipped, because
// the caller asks ChannelPlanHasRoom before each new record. A merge needs no room and works on a
// full plan.
TEST(ChannelPlan, HoldsAtMostTheTablesFrequencies) {
  std::unique_ptr<ChannelPlan> plan = EmptyPlan();
  for (uint32_t f = 1; f <= 1030; ++f)
    if (translator::FindPlannedChannel(plan.get(), f) == nullptr && translator::ChannelPlanHasRoom(*plan))
      translator::PlanNewChannel(f, nullptr, 0, ReadNumber{false, 0}, ReadNumber{false, 0}, f, plan.get());
  EXPECT_EQ(1024u, plan->count);
  EXPECT_FALSE(translator::ChannelPlanHasRoom(*plan));
  EXPECT_EQ(nullptr, translator::FindPlannedChannel(plan.get(), 1025));
  // A repeat of a planned frequency still merges.
  translator::PlannedChannel* first = translator::FindPlannedChannel(plan.get(), 1);
  ASSERT_NE(nullptr, first);
  // The claim 2000 is a position in the list, not a record index, so it may lie beyond the 1024
  // records.
  translator::PlanMergedChannel(ReadNumber{true, 4}, ReadNumber{false, 0}, 2000, first);
  EXPECT_EQ(4u, first->record.nPreset);
  EXPECT_EQ(2000u, first->presetClaim);
  // Written, the table stops at 1024 frequencies.
  ChannelTables t = EmptyTables();
  for (uint32_t r = 0; r < plan->count; ++r) {
    translator::PrepareChannelWrite(t, &plan->channels[r]);
    translator::CommitChannelWrite(&plan->channels[r], &t);
  }
  translator::CommitPresetClaims(*plan, &t);
  EXPECT_EQ(1024u, t.count);
  // Indices start at 0, so frequency 1024 fills the last entry, 1023. Preset 4, merged into
  // frequency 1 above, shows up in preset entry 3.
  EXPECT_EQ(1024u, t.channel[1023]);
  EXPECT_EQ(1023u, plan->channels[1023].record.nIndex);
  EXPECT_EQ(1u, t.preset[3]);
}

}  // namespace
