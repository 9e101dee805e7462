// The channel plan driven as the FM channel migration drives it: an old list
// of any channels (repeated and skipped ones, more than 1024 distinct
// frequencies, presets of any value, names of raw bytes without NUL) read
// one by one into the plan, its records written with refusals at chosen
// points, then the preset claims committed. After every input the records
// written and the three tables equal those of a small model of the list
// rules kept here; a step outside the plan's arrays or a read past a name's
// bytes is caught by the sanitizer.
//
// Input: a refusal byte (bit 0: the first write fails, bit 1: the last), a
// period and a phase (every write r with r % period == phase fails; period 0:
// none), the position of the first channel (four bytes), then operations
// until the input ends:
//   op % 4 == 0  a channel that is left out (its subkey does not open or has
//                no frequency): the position moves on by 1 and a further
//                gap, of four bytes below 2^28 (op bit 2) or of one byte
//   op % 4 == 1  a run of 1 to 1536 channels (two bytes): frequencies from a
//                base (four bytes) by a stride (one byte), presets counting
//                up from a byte, favourites alternating, no names
//   otherwise    one channel: op bit 2 picks a frequency of 0 to 7 (one byte)
//                over any (four bytes); a flags byte: bit 0 preset present,
//                bit 1 its value any (four bytes) over 0 to 12 (one byte),
//                bit 2 favourite present, bit 3 its value any over 0 to 2,
//                bit 4 no "Name"; then the name's raw bytes (up to 300; more
//                than the 255 the read takes makes the read fail).
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "channel_plan.h"
#include "fuzz_input.h"

using namespace translator;

namespace {

constexpr std::size_t kMaxChannels = 2048;

// Zero bytes to compare the cleared ends of records and tables with (one
// call each, where a loop of single compares would slow the fuzzer down).
const char kZeros[sizeof(ChannelTables::channel)] = {};

// One channel of the old list as the migration reads it.
struct OldChannel {
  std::uint32_t position;
  std::uint32_t frequency;
  ReadNumber preset, favor;
  bool hasName;
  std::vector<std::uint8_t> name;
};

// The list rules, kept apart from the plan: what each distinct frequency's
// record ends up holding.
struct ModelRecord {
  std::uint32_t frequency;
  std::vector<std::uint8_t> name;  // the bytes the record keeps
  std::uint32_t preset;            // 0: none
  std::uint32_t favor;
  std::uint32_t claim;  // position of the channel whose preset it took
};

class ListModel {
 public:
  void Read(const OldChannel& c) {
    const bool validPreset = c.preset.present && c.preset.value >= 1 && c.preset.value <= 10;
    auto it = at_.find(c.frequency);
    if (it != at_.end()) {
      // A repeat: the first favourite and the first valid preset stay.
      ModelRecord& m = records_[it->second];
      if (m.favor == 0 && c.favor.present) m.favor = c.favor.value;
      if (m.preset == 0 && validPreset) {
        m.preset = c.preset.value;
        m.claim = c.position;
      }
      return;
    }
    if (records_.size() == 1024) return;  // no record past the table's end
    ModelRecord m{c.frequency, {}, validPreset ? c.preset.value : 0, c.favor.present ? c.favor.value : 0,
                  c.position};
    // A "Name" longer than the 255 bytes read fails to read: no name.
    if (c.hasName && c.name.size() <= kChannelNameBytes) m.name = c.name;
    at_[c.frequency] = records_.size();
    records_.push_back(m);
  }

  const std::vector<ModelRecord>& records() const { return records_; }

 private:
  std::vector<ModelRecord> records_;  // in the order the list first names them
  std::map<std::uint32_t, std::size_t> at_;
};

// The record image that the migration writes for a model record.
ChannelRecord Image(const ModelRecord& m, std::uint32_t index) {
  ChannelRecord r;
  std::memset(&r, 0, sizeof r);
  r.nIndex = index;
  r.nPreset = m.preset;
  r.nFavorite = m.favor;
  r.nFrequency = m.frequency;
  if (!m.name.empty()) std::memcpy(r.szName, m.name.data(), m.name.size());
  return r;
}

// Reads the old list from the input (see the comment at the top) into list.
void ReadOldList(FuzzInput& input, std::vector<OldChannel>& list) {
  list.clear();
  std::uint32_t position = input.TakeU32();
  bool ended = false;
  // The positions ascend, as the loop's indices do, and end before they wrap.
  const auto advance = [&position, &ended](std::uint32_t by) {
    if (by > 0xFFFFFFFFu - position) ended = true;
    position += by;
  };
  while (input.remaining() > 0 && !ended && list.size() < kMaxChannels) {
    const std::uint8_t op = input.TakeByte();
    if (op % 4 == 0) {
      advance(1 + ((op & 4) ? input.TakeU32() % 0x10000000u : input.TakeByte()));
    } else if (op % 4 == 1) {
      const std::uint32_t n = 1 + ((static_cast<std::uint32_t>(input.TakeByte()) << 8) | input.TakeByte()) % 1536;
      const std::uint32_t base = input.TakeU32();
      const std::uint32_t stride = input.TakeByte();
      const std::uint32_t presetFrom = input.TakeByte();
      for (std::uint32_t j = 0; j < n && !ended && list.size() < kMaxChannels; ++j) {
        list.push_back(OldChannel{position, base + j * stride, ReadNumber{true, (presetFrom + j) % 13},
                                  ReadNumber{true, j & 1}, false, {}});
        advance(1);
      }
    } else {
      OldChannel c;
      c.position = position;
      c.frequency = (op & 4) ? input.TakeByte() % 8u : input.TakeU32();
      const std::uint8_t flags = input.TakeByte();
      c.preset.present = (flags & 1) != 0;
      c.preset.value = (flags & 2) ? input.TakeU32() : input.TakeByte() % 13u;
      c.favor.present = (flags & 4) != 0;
      c.favor.value = (flags & 8) ? input.TakeU32() : input.TakeByte() % 3u;
      c.hasName = (flags & 16) == 0;
      if (c.hasName) c.name = input.TakeBytes(300);
      list.push_back(c);
      advance(1);
    }
  }
}

// Reads one channel into the plan as the migration does: a planned
// frequency reads only the values its record still lacks; a new one reads
// its name into a 255-byte buffer, while the plan has room.
// name: the read buffer, exactly 255 bytes.
void PlanChannel(const OldChannel& c, char* name, ChannelPlan* plan) {
  PlannedChannel* planned = FindPlannedChannel(plan, c.frequency);
  if (planned != nullptr) {
    const ChannelRecord before = planned->record;
    const std::uint32_t claimBefore = planned->presetClaim;
    const ReadNumber favor = planned->record.nFavorite == 0 ? c.favor : ReadNumber{false, 0};
    const ReadNumber preset = !IsPresetNumber(planned->record.nPreset) ? c.preset : ReadNumber{false, 0};
    PlanMergedChannel(preset, favor, c.position, planned);
    // A merge changes at most the favourite and the preset, and only those
    // that were missing; the preset's claim moves with it.
    const ChannelRecord& after = planned->record;
    FUZZ_CHECK(after.nIndex == before.nIndex && after.nFrequency == c.frequency);
    FUZZ_CHECK(std::memcmp(after.szName, before.szName, sizeof after.szName) == 0);
    FUZZ_CHECK(after.nFavorite == before.nFavorite || before.nFavorite == 0);
    FUZZ_CHECK(after.nPreset == 0 || IsPresetNumber(after.nPreset));
    const bool claimed = after.nPreset != before.nPreset;
    FUZZ_CHECK(!claimed || (before.nPreset == 0 && after.nPreset == c.preset.value));
    FUZZ_CHECK(planned->presetClaim == (claimed ? c.position : claimBefore));
    return;
  }
  if (!ChannelPlanHasRoom(*plan)) return;
  // What the read does not fill stays marked.
  std::memset(name, 0xbd, kChannelNameBytes);
  std::uint32_t nameSize = 0;
  if (c.hasName && c.name.size() <= kChannelNameBytes) {
    nameSize = static_cast<std::uint32_t>(c.name.size());
    if (nameSize != 0) std::memcpy(name, c.name.data(), nameSize);
  }
  const std::uint32_t before = plan->count;
  PlanNewChannel(c.frequency, name, nameSize, c.preset, c.favor, c.position, plan);
  FUZZ_CHECK(plan->count == before + 1);
  const PlannedChannel& added = plan->channels[before];
  FUZZ_CHECK(added.record.nFrequency == c.frequency && added.record.nIndex == 0 && !added.written);
  FUZZ_CHECK(added.record.nPreset == 0 || IsPresetNumber(added.record.nPreset));
  FUZZ_CHECK(added.presetClaim == c.position);
  FUZZ_CHECK(nameSize == 0 || std::memcmp(added.record.szName, name, nameSize) == 0);
  FUZZ_CHECK(std::memcmp(added.record.szName + nameSize, kZeros, sizeof added.record.szName - nameSize) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t refusals = input.TakeByte();
  const std::uint32_t period = input.TakeByte(), phase = input.TakeByte();
  // Kept from one input to the next, so that its room is not allocated anew.
  static std::vector<OldChannel> list;
  ReadOldList(input, list);

  // The plan and tables are static and cleared on entry, as in the
  // migration (the sanitizer guards the end of each); a fresh heap block of
  // half a megabyte per input would cost more than the rest of the run.
  static ChannelPlan planStorage;
  static ChannelTables tablesStorage;
  ChannelPlan* const plan = &planStorage;
  ChannelTables* const tables = &tablesStorage;
  std::memset(plan, 0, sizeof *plan);
  std::memset(tables, 0, sizeof *tables);
  ListModel model;
  std::unique_ptr<char[]> name(new char[kChannelNameBytes]);
  for (const OldChannel& c : list) {
    PlanChannel(c, name.get(), plan);
    model.Read(c);
    FUZZ_CHECK(plan->count == model.records().size());
  }

  // The writes, some refused; the "Data" key as a map from value name to
  // the bytes written.
  const auto refused = [&](std::uint32_t r) {
    return ((refusals & 1) && r == 0) || ((refusals & 2) && r + 1 == plan->count) ||
           (period != 0 && r % period == phase % period);
  };
  std::map<std::uint32_t, ChannelRecord> dataKey;
  for (std::uint32_t r = 0; r < plan->count; ++r) {
    PlannedChannel* planned = &plan->channels[r];
    PrepareChannelWrite(*tables, planned);
    FUZZ_CHECK(planned->record.nIndex == tables->count);
    if (refused(r)) continue;
    // One value per frequency: a record is never written twice.
    FUZZ_CHECK(dataKey.emplace(planned->record.nFrequency, planned->record).second);
    CommitChannelWrite(planned, tables);
    FUZZ_CHECK(planned->written && tables->count == dataKey.size());
  }
  CommitPresetClaims(*plan, tables);

  // What the model says the writes and tables must be.
  const std::vector<ModelRecord>& records = model.records();
  FUZZ_CHECK(records.size() <= kChannelTableSize && dataKey.size() <= kChannelTableSize);
  std::vector<const ModelRecord*> written;
  for (std::uint32_t r = 0; r < records.size(); ++r) {
    FUZZ_CHECK(plan->channels[r].record.nFrequency == records[r].frequency);
    FUZZ_CHECK(plan->channels[r].written == !refused(r));
    if (!refused(r)) written.push_back(&records[r]);
  }
  FUZZ_CHECK(dataKey.size() == written.size());
  std::uint32_t presetTable[kPresetCount] = {};
  std::uint32_t latestClaim[kPresetCount] = {};
  bool claimed[kPresetCount] = {};
  for (std::uint32_t k = 0; k < written.size(); ++k) {
    const ModelRecord& m = *written[k];
    auto stored = dataKey.find(m.frequency);
    FUZZ_CHECK(stored != dataKey.end());
    const ChannelRecord want = Image(m, k);
    FUZZ_CHECK(std::memcmp(&stored->second, &want, sizeof want) == 0);
    if (m.preset == 0) continue;
    // The last claim of a preset in list order takes its entry.
    if (!claimed[m.preset - 1] || m.claim > latestClaim[m.preset - 1]) {
      claimed[m.preset - 1] = true;
      latestClaim[m.preset - 1] = m.claim;
      presetTable[m.preset - 1] = m.frequency;
    }
  }

  // The channel table lists exactly the written records in order; the
  // count names them and no more.
  FUZZ_CHECK(tables->count == written.size());
  for (std::uint32_t k = 0; k < tables->count; ++k) FUZZ_CHECK(tables->channel[k] == written[k]->frequency);
  FUZZ_CHECK(std::memcmp(tables->channel + tables->count, kZeros,
                         (kChannelTableSize - tables->count) * sizeof tables->channel[0]) == 0);
  for (std::uint32_t r = 0, k = 0; r < plan->count; ++r) {
    if (!plan->channels[r].written) continue;
    FUZZ_CHECK(plan->channels[r].record.nIndex == k && tables->channel[k] == plan->channels[r].record.nFrequency);
    ++k;
  }
  // Every preset entry names a written record that holds that preset.
  for (std::uint32_t k = 0; k < kPresetCount; ++k) {
    FUZZ_CHECK(tables->preset[k] == presetTable[k]);
    if (!claimed[k]) continue;
    auto stored = dataKey.find(tables->preset[k]);
    FUZZ_CHECK(stored != dataKey.end() && stored->second.nPreset == k + 1);
  }
  return 0;
}
