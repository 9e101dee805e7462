// The FM channel record of the new layout, its preset and channel tables,
// and the plan that decides every record and table entry from the old
// channel list before anything is written. Free of any platform call, so it
// also builds natively (unit tests, sanitizers, fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "read_number.h"

namespace translator {

// One distinct FM frequency of the new layout: 528 bytes, little-endian.
struct ChannelRecord {
  uint32_t nIndex;
  uint32_t nPreset;
  uint32_t nFavorite;
  uint32_t nFrequency;
  char szName[512];
};
static_assert(sizeof(ChannelRecord) == 528, "ChannelRecord is 528 bytes");
static_assert(offsetof(ChannelRecord, nIndex) == 0, "nIndex");
static_assert(offsetof(ChannelRecord, nPreset) == 4, "nPreset");
static_assert(offsetof(ChannelRecord, nFavorite) == 8, "nFavorite");
static_assert(offsetof(ChannelRecord, nFrequency) == 12, "nFrequency");
static_assert(offsetof(ChannelRecord, szName) == 16, "szName");

// The bytes of "Name" that the conversion copies (a text of at most 254
// characters and its terminator).
constexpr uint32_t kChannelNameBytes = 255;
constexpr uint32_t kPresetCount = 10;
constexpr uint32_t kChannelTableSize = 1024;

// The preset table ("Preset", 40 bytes) and the channel table ("Channel",
// 4096 bytes) with the number of distinct frequencies they hold.
struct ChannelTables {
  uint32_t preset[kPresetCount];
  uint32_t channel[kChannelTableSize];
  uint32_t count;
};
static_assert(sizeof(ChannelTables::preset) == 40, "preset table is 40 bytes");
static_assert(sizeof(ChannelTables::channel) == 4096, "channel table is 4096 bytes");

// Whether a record's preset number names a preset (1 to 10).
inline bool IsPresetNumber(uint32_t preset) { return preset >= 1 && preset <= kPresetCount; }

// The whole old channel list as read, decided before anything is written:
// one record per distinct frequency, in the order in which the list first
// names it, at most as many as the channel table holds.
struct PlannedChannel {
  ChannelRecord record;
  // Position, among the channels read, of the one whose preset the record
  // took; the latest claim of a preset takes its table entry.
  uint32_t presetClaim;
  bool written;
};
struct ChannelPlan {
  PlannedChannel channels[kChannelTableSize];
  uint32_t count;
};

// The planned record of a frequency, or null.
PlannedChannel* FindPlannedChannel(ChannelPlan* plan, uint32_t frequency);
inline bool ChannelPlanHasRoom(const ChannelPlan& plan) { return plan.count < kChannelTableSize; }
// Plans a new frequency read at position: a cleared record with the
// frequency, the first 255 bytes at most of the raw "Name" data (nameSize 0:
// none), the preset when it names one (else 0) and the favourite as read; its
// nIndex is given when it is written. The caller checks for room first.
void PlanNewChannel(uint32_t frequency, const char* name, uint32_t nameSize, ReadNumber preset, ReadNumber favor,
                    uint32_t position, ChannelPlan* plan);
// Merges a further channel of a planned frequency, read at position: a record
// without a favourite takes a non-zero one, a record without a preset takes a
// valid one (and the claim moves to position); the name and index stay.
void PlanMergedChannel(ReadNumber preset, ReadNumber favor, uint32_t position, PlannedChannel* planned);
// Before a planned record's write: its index is the next channel table entry.
inline void PrepareChannelWrite(const ChannelTables& tables, PlannedChannel* planned) {
  planned->record.nIndex = tables.count;
}
// After a planned record's write succeeded: it takes its table entry.
void CommitChannelWrite(PlannedChannel* planned, ChannelTables* tables);
// After every write: each preset entry names the written record with the
// latest claim of that preset.
void CommitPresetClaims(const ChannelPlan& plan, ChannelTables* tables);

}  // namespace translator
