// The FM channel-list migration, through regmigrate.exe run end to end:
// merged frequencies, presets, gaps, names, the tables and the new count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller.h"
#include "old_layout.h"
#include "row_trace.h"

namespace {

using layout::Bytes;
using layout::Dword;
using layout::Raw;
using layout::Text;
using layout::Value;

using layout::ChannelKey;

// Builds the expected record: four DWORDs at offsets 0, 4, 8 and 12, then the name from offset 16,
// which leaves 512 of the 528 bytes for it.
std::string ChannelRecord(DWORD index, DWORD preset, DWORD favorite, DWORD frequency, const std::string& name) {
  return Bytes(528).U32(0, index).U32(4, preset).U32(8, favorite).U32(12, frequency).Str(16, name).str();
}

// size counts entries, not bytes: the preset table of 10 takes 40 bytes, the channel table of 1024
// takes 4096. entries may be shorter but not longer than size.
std::string Table(const std::vector<DWORD>& entries, size_t size) {
  Bytes table(size * 4);
  for (size_t i = 0; i < entries.size(); ++i) table.U32(i * 4, entries[i]);
  return table.str();
}

// Each test writes the old subkeys, runs the program once or more and reads back what it left.
// ExpectLayout compares the whole new layout, so the records, both tables and the count have to
// agree with one another.
class ChannelMigration : public layout::FreshLayout<> {
 protected:
  // The records under "Data" (by frequency), the tables and the count.
  void ExpectLayout(suite_test::Caller caller, const std::vector<std::pair<DWORD, std::string>>& records,
                    const std::vector<DWORD>& presets, const std::vector<DWORD>& channels) {
    const auto trace = caller.Trace();
    const layout::Values data = layout::ReadValues(layout::kData);
    // The size check finds records that should not be there; the loop looks only for the expected
    // ones.
    EXPECT_EQ(records.size(), data.size());
    for (size_t i = 0; i < records.size(); ++i) {
      // A record's value name is its frequency as a signed decimal, so one of 2147483648 or more
      // would get a name with a minus sign.
      const std::string name = std::to_string(static_cast<LONG>(records[i].first));
      ASSERT_EQ(1u, data.count(name)) << "record " << name;
      EXPECT_EQ(static_cast<DWORD>(REG_BINARY), data.at(name).first) << "record " << name;
      EXPECT_EQ("same", layout::Difference(records[i].second, data.at(name).second)) << "record " << name;
    }
    const layout::Values list = layout::ReadValues(layout::kChannel);
    // ASSERT stops here if a table is missing, because at() below would throw.
    ASSERT_EQ(1u, list.count("Preset"));
    ASSERT_EQ(1u, list.count("Channel"));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), list.at("Preset").first);
    EXPECT_EQ("same", layout::Difference(Table(presets, 10), list.at("Preset").second));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), list.at("Channel").first);
    EXPECT_EQ("same", layout::Difference(Table(channels, 1024), list.at("Channel").second));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), list.at("Total Channel").first);
    EXPECT_EQ(Dword("", static_cast<DWORD>(records.size())).data, list.at("Total Channel").second);
  }
};

// The values rise in the order in which the tests first use them, so a record's expected index is
// simply its place in the list.
const DWORD kA = 8750, kB = 9120, kC = 10470, kD = 10800;

TEST_F(ChannelMigration, DuplicatesMergeAndPresetsFollowTheirRecords) {
  // With its terminator this name takes 255 bytes, the longest that is still read. The
  // 255-character name of channel 4 takes 256 and comes out empty in the record.
  const std::string name254(254, 'n');
  ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Dword("Total Channel", 9)}));
  // A preset or favourite of 0 counts as not set, which lets a later channel with the same
  // frequency supply it.
  ASSERT_TRUE(layout::WriteKey(ChannelKey(0), {Dword("Frequence", kA), Text("Name", "First A"), Dword("Preset", 0),
                                               Dword("Favor", 0)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(1), {Dword("Frequence", kB), Text("Name", name254), Dword("Preset", 5),
                                               Dword("Favor", 2)}));
  // A again: takes the favourite and the preset it lacked, keeps its name.
  ASSERT_TRUE(layout::WriteKey(ChannelKey(2), {Dword("Frequence", kA), Text("Name", "Second A"), Dword("Preset", 4),
                                               Dword("Favor", 1)}));
  // Channel 3 has no subkey.
  // C claims preset 5 as well; its name is one byte too long to read.
  ASSERT_TRUE(layout::WriteKey(ChannelKey(4), {Dword("Frequence", kC), Text("Name", std::string(255, 'x')),
                                               Dword("Preset", 5)}));
  // Preset 11 is beyond the ten entries, so the record gets 0 and the table ignores it. The
  // missing name becomes an empty one.
  ASSERT_TRUE(layout::WriteKey(ChannelKey(5), {Dword("Frequence", kD), Dword("Preset", 11), Dword("Favor", 7)}));
  // Without a frequency there is nothing to file the channel under: it gives no record, and its
  // preset 1 does not reach the table.
  ASSERT_TRUE(layout::WriteKey(ChannelKey(6), {Text("Name", "no frequency"), Dword("Preset", 1)}));
  // B again: keeps its favourite 2 and preset 5, and C keeps preset 5's entry.
  ASSERT_TRUE(layout::WriteKey(ChannelKey(7), {Dword("Frequence", kB), Dword("Preset", 3), Dword("Favor", 9)}));
  // A once more, after it took preset 4: nothing changes.
  ASSERT_TRUE(layout::WriteKey(ChannelKey(8), {Dword("Frequence", kA), Dword("Preset", 6), Dword("Favor", 3)}));

  ASSERT_EQ(0u, layout::RunTranslator());

  // Preset n is entry n - 1 of the table, so A's preset 4 is the fourth entry. B and C both keep 5
  // in their records, but the fifth entry holds C, the later claim.
  ExpectLayout(SUITE_HERE, {{kA, ChannelRecord(0, 4, 1, kA, "First A")},
                            {kB, ChannelRecord(1, 5, 2, kB, name254)},
                            {kC, ChannelRecord(2, 5, 0, kC, "")},
                            {kD, ChannelRecord(3, 0, 7, kD, "")}},
                           {0, 0, 0, kA, kC, 0, 0, 0, 0, 0}, {kA, kB, kC, kD});
  // The old subkeys stay.
  EXPECT_EQ(9u, layout::Subkeys(layout::kChannel).size());  // eight channels and "Data"
  // The name that lost in the merge can still be read in its old subkey.
  EXPECT_EQ(Text("", "Second A").data, layout::ReadValues(ChannelKey(2)).at("Name").second);
}

// A's second channel brings preset 4 and favourite 2, but both fields are already set. The refused
// preset must not reach the table either: only entry 2 is filled, and entry 4 stays 0.
TEST_F(ChannelMigration, FirstPresetAndFavouriteOfAFrequencyStay) {
  ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Dword("Total Channel", 3)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(0), {Dword("Frequence", kA), Dword("Preset", 2), Dword("Favor", 1)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(1), {Dword("Frequence", kB)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(2), {Dword("Frequence", kA), Dword("Preset", 4), Dword("Favor", 2)}));
  ASSERT_EQ(0u, layout::RunTranslator());
  ExpectLayout(SUITE_HERE, {{kA, ChannelRecord(0, 2, 1, kA, "")}, {kB, ChannelRecord(1, 0, 0, kB, "")}},
                           {0, kA, 0, 0, 0, 0, 0, 0, 0, 0}, {kA, kB});
}

// A count of zero, no count, or an existing "Data" key each stop the migration before it writes
// anything. The third case has a valid count, so the existing key alone must stop it.
TEST_F(ChannelMigration, NothingIsDoneWithoutACountOrOnceConverted) {
  struct Row {
    std::vector<Value> list;
    bool dataExists;
  };
  const Row rows[] = {
      {{Dword("Total Channel", 0)}, false},
      {{Dword("Other", 2)}, false},
      {{Dword("Total Channel", 2)}, true},  // converted before
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE("channel list " + layout::ValuesText(rows[i].list) + (rows[i].dataExists ? ", converted before" : ""));
    // The rows share one test, so what the row before left has to go first; a leftover "Data" key
    // would stop the next run.
    layout::DeleteTree(layout::kVideo);
    ASSERT_TRUE(layout::WriteKey(layout::kChannel, rows[i].list));
    // Real channels are present in each row, so a migration that ignored the condition would leave
    // visible records.
    ASSERT_TRUE(layout::WriteKey(ChannelKey(0), {Dword("Frequence", kA), Dword("Preset", 1)}));
    ASSERT_TRUE(layout::WriteKey(ChannelKey(1), {Dword("Frequence", kB)}));
    if (rows[i].dataExists) {
      ASSERT_TRUE(layout::WriteKey(layout::kData, {Raw("1", REG_BINARY, "kept")}));
    }
    const layout::Values before = layout::ReadValues(layout::kChannel);

    ASSERT_EQ(0u, layout::RunTranslator());

    EXPECT_EQ(before, layout::ReadValues(layout::kChannel));
    EXPECT_EQ(rows[i].dataExists, layout::KeyExists(layout::kData));
    if (rows[i].dataExists) {
      // Still the single value written above, so no records were added to the existing key.
      EXPECT_EQ(1u, layout::ReadValues(layout::kData).size());
    }
  }
  // No channel list at all: nothing appears.
  layout::DeleteTree(layout::kVideo);
  // Only the parent key exists here; the program must not create the channel list while looking
  // for it.
  ASSERT_TRUE(layout::WriteKey(std::string(layout::kVideo) + "\\ZKFM", {}));
  ASSERT_EQ(0u, layout::RunTranslator());
  EXPECT_FALSE(layout::KeyExists(layout::kChannel));
}

// A count above 0 converts the list even when none of the channels it names
// can be read: "Data" marks it, the tables are empty and the count is 0, and
// a channel that appears later is not converted.
TEST_F(ChannelMigration, AListOfUnreadableChannelsIsStillConverted) {
  struct Row {
    const char* what;
    bool subkeys;  // channels 0 to 2 exist, without "Frequence"
  };
  const Row rows[] = {{"no channel subkeys", false}, {"channels without a frequency", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    layout::DeleteTree(layout::kVideo);
    ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Dword("Total Channel", 3)}));
    if (row.subkeys) {
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(layout::WriteKey(ChannelKey(i), {Text("Name", "n"), Dword("Preset", 1)}));
    }
    ASSERT_TRUE(layout::WriteKey(ChannelKey(5), {Dword("Frequence", kA)}));  // beyond the count
    ASSERT_EQ(0u, layout::RunTranslator());
    EXPECT_TRUE(layout::KeyExists(layout::kData));
    ExpectLayout(SUITE_HERE, {}, {}, {});

    ASSERT_TRUE(layout::WriteKey(ChannelKey(0), {Dword("Frequence", kB)}));
    ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Dword("Total Channel", 3)}));
    ASSERT_EQ(0u, layout::RunTranslator());
    EXPECT_EQ(0u, layout::ReadValues(layout::kData).size()) << "converted again";
  }
}

// Walking through four billion indexes would take far too long, so the result has to come from the
// subkeys that are there. A subkey counts if its number, read as unsigned, is below the count.
TEST_F(ChannelMigration, HugeCountsVisitOnlyTheChannelsThatExist) {
  ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Dword("Total Channel", 4000000000u)}));
  // The last valid index is 3999999999; as a signed 32-bit number that is 3999999999 - 4294967296
  // = -294967297, the number in this subkey's name.
  ASSERT_TRUE(layout::WriteKey(std::string(layout::kChannel) + "\\Channel-294967297", {Dword("Frequence", kD)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(0), {Dword("Frequence", kA)}));
  // Registry key names ignore case, so this is channel 5 although it is spelled in capitals.
  ASSERT_TRUE(layout::WriteKey(std::string(layout::kChannel) + "\\CHANNEL5", {Dword("Frequence", kB)}));
  // As an unsigned number -1 is 4294967295, which is not below the count of 4000000000, so
  // frequency C appears nowhere in the result.
  ASSERT_TRUE(layout::WriteKey(std::string(layout::kChannel) + "\\Channel-1", {Dword("Frequence", kC)}));
  ASSERT_EQ(0u, layout::RunTranslator());
  ExpectLayout(SUITE_HERE, {{kA, ChannelRecord(0, 0, 0, kA, "")}, {kB, ChannelRecord(1, 0, 0, kB, "")},
                            {kD, ChannelRecord(2, 0, 0, kD, "")}},
                           {}, {kA, kB, kD});
}

TEST_F(ChannelMigration, TheTableStopsAt1024Frequencies) {
  // 1030 distinct frequencies, then a repeat of the first that sets its preset.
  const DWORD count = 1031;
  if (layout::Win95RefusesKeyOf(1024 * (528 + 4)))
    GTEST_SKIP() << "1024 records of 528 bytes pass the 64 KB of values that a key of Windows 95 holds";
  ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Dword("Total Channel", count)}));
  for (DWORD i = 0; i < 1030; ++i)
    ASSERT_TRUE(layout::WriteKey(ChannelKey(static_cast<int>(i)), {Dword("Frequence", 1000 + i)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(1030), {Dword("Frequence", 1000), Dword("Preset", 3)}));
  ASSERT_EQ(0u, layout::RunTranslator());

  const layout::Values data = layout::ReadValues(layout::kData);
  EXPECT_EQ(1024u, data.size());
  EXPECT_EQ(ChannelRecord(0, 3, 0, 1000, ""), data.at("1000").second);
  EXPECT_EQ(ChannelRecord(1023, 0, 0, 2023, ""), data.at("2023").second);
  EXPECT_EQ(0u, data.count("2024"));
  const layout::Values list = layout::ReadValues(layout::kChannel);
  EXPECT_EQ(Dword("", 1024).data, list.at("Total Channel").second);
  std::vector<DWORD> table;
  for (DWORD i = 0; i < 1024; ++i) table.push_back(1000 + i);
  EXPECT_EQ("same", layout::Difference(Table(table, 1024), list.at("Channel").second));
  EXPECT_EQ("same", layout::Difference(Table({0, 0, 1000}, 10), list.at("Preset").second));
}

}  // namespace
