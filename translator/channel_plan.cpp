// Building the new layout's channel records from the old channel list,
// merging repeated frequencies, and the table entries that follow each
// successful write.
#include "channel_plan.h"

#include <algorithm>
#include <cstring>

namespace translator {

namespace {

// A new frequency: fills a cleared record.
void BuildChannelRecord(uint32_t frequency, const char* name, uint32_t nameSize, ReadNumber preset,
                        ReadNumber favor, ChannelRecord* record) {
  record->nFrequency = frequency;
  if (name != nullptr) std::memcpy(record->szName, name, std::min(nameSize, kChannelNameBytes));
  if (preset.present) record->nPreset = preset.value;
  if (favor.present) record->nFavorite = favor.value;
  if (!IsPresetNumber(record->nPreset)) record->nPreset = 0;
}

// Merges a further channel of the same frequency into its record. Gives true
// when the record took this channel's preset.
bool MergeChannelRecord(ReadNumber preset, ReadNumber favor, ChannelRecord* record) {
  if (record->nFavorite == 0 && favor.present && favor.value != 0) record->nFavorite = favor.value;
  if (!IsPresetNumber(record->nPreset) && preset.present && IsPresetNumber(preset.value)) {
    record->nPreset = preset.value;
    return true;
  }
  return false;
}

// After a new frequency's record was written: it takes the next channel table
// entry (while there is room) and raises the count.
void CommitNewChannelRecord(const ChannelRecord& record, ChannelTables* tables) {
  if (tables->count >= kChannelTableSize) return;
  tables->channel[tables->count] = record.nFrequency;
  ++tables->count;
}

// After a record that claims its preset was written: the preset table entry
// names its frequency.
void CommitPresetClaim(const ChannelRecord& record, ChannelTables* tables) {
  if (IsPresetNumber(record.nPreset)) tables->preset[record.nPreset - 1] = record.nFrequency;
}

}  // namespace

PlannedChannel* FindPlannedChannel(ChannelPlan* plan, uint32_t frequency) {
  for (uint32_t i = 0; i < plan->count; ++i)
    if (plan->channels[i].record.nFrequency == frequency) return &plan->channels[i];
  return nullptr;
}

void PlanNewChannel(uint32_t frequency, const char* name, uint32_t nameSize, ReadNumber preset, ReadNumber favor,
                    uint32_t position, ChannelPlan* plan) {
  if (!ChannelPlanHasRoom(*plan)) return;
  PlannedChannel& planned = plan->channels[plan->count++];
  std::memset(&planned, 0, sizeof planned);
  BuildChannelRecord(frequency, name, nameSize, preset, favor, &planned.record);
  planned.presetClaim = position;
}

void PlanMergedChannel(ReadNumber preset, ReadNumber favor, uint32_t position, PlannedChannel* planned) {
  if (MergeChannelRecord(preset, favor, &planned->record)) planned->presetClaim = position;
}

void CommitChannelWrite(PlannedChannel* planned, ChannelTables* tables) {
  planned->written = true;
  CommitNewChannelRecord(planned->record, tables);
}

void CommitPresetClaims(const ChannelPlan& plan, ChannelTables* tables) {
  bool claimed[kPresetCount] = {};
  uint32_t latest[kPresetCount] = {};
  for (uint32_t i = 0; i < plan.count; ++i) {
    const PlannedChannel& planned = plan.channels[i];
    if (!planned.written || !IsPresetNumber(planned.record.nPreset)) continue;
    const uint32_t k = planned.record.nPreset - 1;
    if (claimed[k] && planned.presetClaim < latest[k]) continue;
    claimed[k] = true;
    latest[k] = planned.presetClaim;
    CommitPresetClaim(planned.record, tables);
  }
}

}  // namespace translator
