// The binary records and tables of the new registry layout, and the rules
// that build them from the values read out of the old layout. Free of any
// platform call, so it also builds natively (unit tests, sanitizers, fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "suitelib/ansi_text.h"

namespace translator {

// A date and time in the layout of the Win32 SYSTEMTIME structure.
struct RecordTime {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};
static_assert(sizeof(RecordTime) == 16, "RecordTime is 16 bytes");

// One scheduled recording task of the new layout: 1024 bytes, little-endian.
struct TaskRecord {
  uint32_t nMode;
  uint32_t nChannel;
  uint32_t nDaily;
  RecordTime stStart;
  RecordTime stEnd;
  uint32_t nLapse;
  uint32_t nCompression;
  uint8_t reserved[76];
  char szCompressionName[128];
  char szSaveAs[255];
  char szComments[513];
};
static_assert(sizeof(TaskRecord) == 1024, "TaskRecord is 1024 bytes");
static_assert(offsetof(TaskRecord, nMode) == 0, "nMode");
static_assert(offsetof(TaskRecord, nChannel) == 4, "nChannel");
static_assert(offsetof(TaskRecord, nDaily) == 8, "nDaily");
static_assert(offsetof(TaskRecord, stStart) == 12, "stStart");
static_assert(offsetof(TaskRecord, stStart) + offsetof(RecordTime, wMonth) == 14, "stStart month");
static_assert(offsetof(TaskRecord, stStart) + offsetof(RecordTime, wDayOfWeek) == 16, "stStart day of week");
static_assert(offsetof(TaskRecord, stStart) + offsetof(RecordTime, wDay) == 18, "stStart day");
static_assert(offsetof(TaskRecord, stStart) + offsetof(RecordTime, wHour) == 20, "stStart hour");
static_assert(offsetof(TaskRecord, stStart) + offsetof(RecordTime, wMinute) == 22, "stStart minute");
static_assert(offsetof(TaskRecord, stStart) + offsetof(RecordTime, wSecond) == 24, "stStart second");
static_assert(offsetof(TaskRecord, stStart) + offsetof(RecordTime, wMilliseconds) == 26, "stStart ms");
static_assert(offsetof(TaskRecord, stEnd) == 28, "stEnd");
static_assert(offsetof(TaskRecord, stEnd) + offsetof(RecordTime, wDay) == 34, "stEnd day");
static_assert(offsetof(TaskRecord, stEnd) + offsetof(RecordTime, wMilliseconds) == 42, "stEnd ms");
static_assert(offsetof(TaskRecord, nLapse) == 44, "nLapse");
static_assert(offsetof(TaskRecord, nCompression) == 48, "nCompression");
static_assert(offsetof(TaskRecord, reserved) == 52, "reserved");
static_assert(offsetof(TaskRecord, szCompressionName) == 128, "szCompressionName");
static_assert(offsetof(TaskRecord, szSaveAs) == 256, "szSaveAs");
static_assert(offsetof(TaskRecord, szComments) == 511, "szComments");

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

// A number read from the old layout: present, and its value.
struct ReadNumber {
  bool present;
  uint32_t value;
};

// The numbers read for one old task. Its texts are handed to BuildTaskRecord
// separately, by the caller that owns them.
struct TaskValues {
  uint32_t mode;
  uint32_t channel;
  ReadNumber lapse;
  uint32_t compress;   // 0 when missing
  uint32_t mtsMode;    // 0 when missing; TV tasks only
  uint32_t daily;
  uint32_t date[6];    // Year, Month, Day, _Year, _Month, _Day; 0 when missing
  uint32_t time[6];    // Hour, Minute, Second, _Hour, _Minute, _Second
};

// The texts of one old task, NUL-terminated; null (or empty) when a value
// could not be read. Borrowed for the one BuildTaskRecord call.
struct TaskTexts {
  const char* compressionName;
  const char* comments;
  const char* saveAs;
};

// The date of the run (UTC) that daily tasks receive.
struct RunDate {
  uint16_t year;
  uint16_t month;
  uint16_t day;
};

// Bit 0x100 of "Mode" marks an FM radio recording.
inline bool IsFmTask(uint32_t mode) { return (mode & 0x100u) != 0; }
// The FM codec number: the upper 16 bits of "Compress".
inline uint32_t FmCodecNumber(uint32_t compress) { return compress >> 16; }
// The packed compression word of a TV task.
uint32_t PackTvCompression(uint32_t compress, uint32_t mtsMode);

// Copies a text into a fixed field. A longer text is cut at the last whole
// character (of the code page that isLead describes) that leaves room for
// the NUL, so the field never ends in half a character. A null text leaves
// the field as it is.
void CopyTextField(char* field, size_t width, const char* text, LeadByteRule isLead);

// Fills a cleared record from one task's values and texts; the texts are cut
// by character of the code page that isLead describes.
void BuildTaskRecord(const TaskValues& values, const TaskTexts& texts, const RunDate& runDate, TaskRecord* record,
                     LeadByteRule isLead);

// A new frequency: fills a cleared record; its nIndex is given when it is
// written. name/nameSize: the raw "Name" data (nameSize 0: none).
void BuildChannelRecord(uint32_t frequency, const char* name, uint32_t nameSize, ReadNumber preset,
                        ReadNumber favor, ChannelRecord* record);
// Whether a record's preset number names a preset (1 to 10).
inline bool IsPresetNumber(uint32_t preset) { return preset >= 1 && preset <= kPresetCount; }
// Merges a further channel of the same frequency into its record. Gives true
// when the record took this channel's preset (its table entry must follow).
bool MergeChannelRecord(ReadNumber preset, ReadNumber favor, ChannelRecord* record);
// After a new frequency's record was written: it takes the next channel table
// entry (while there is room) and raises the count.
void CommitNewChannelRecord(const ChannelRecord& record, ChannelTables* tables);
// After a record that claims its preset was written: the preset table entry
// names its frequency. A record without a preset number changes nothing.
void CommitPresetClaim(const ChannelRecord& record, ChannelTables* tables);
// Whether the channel table has room for another frequency.
inline bool ChannelTableHasRoom(const ChannelTables& tables) { return tables.count < kChannelTableSize; }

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
// Plans a new frequency read at position (see BuildChannelRecord); the caller
// checks for room first.
void PlanNewChannel(uint32_t frequency, const char* name, uint32_t nameSize, ReadNumber preset, ReadNumber favor,
                    uint32_t position, ChannelPlan* plan);
// Merges a further channel of a planned frequency, read at position.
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

// The loop index i whose subkey name prefix + "%d" (i as signed) equals name,
// compared as the registry compares names: case-insensitively. Folding the
// ASCII letters suffices because the names a count loop forms are ASCII (the
// prefixes and the decimal digits). False when no index gives this name.
bool LoopIndexOfName(const char* name, const char* prefix, uint32_t* index);
// Hands out the loop indices below a count that a key's subkey names give,
// ascending and once each, a window at a time: each pass over the names keeps
// the smallest indices above the last one handed out, at most as many as the
// caller's slots hold, so memory stays fixed whatever the number of subkeys.
class LoopIndexWindow {
 public:
  // slots: room for capacity (at least 1) indices, owned by the caller.
  void Reset(uint32_t* slots, size_t capacity, uint32_t count);
  // One pass over the names: BeginPass, Offer each name's index, EndPass.
  void BeginPass();
  void Offer(uint32_t index);
  void EndPass();
  // The next index of the window of the last completed pass; false when it
  // is used up, or while a pass is under way.
  bool Take(uint32_t* index);
  // Whether the last pass left indices out, so that another pass is due once
  // the window is used up.
  bool MoreAfterWindow() const { return m_nOffered > m_nCapacity; }
  // The first index no window has handed out: where a plain loop resumes.
  uint32_t ResumeIndex() const { return m_bTookAny ? m_nLastTaken + 1 : 0; }

 private:
  uint32_t* m_pSlots = nullptr;
  size_t m_nCapacity = 0;
  uint32_t m_nCount = 0;
  size_t m_nKept = 0;
  // Indices of the completed window, handed out up to m_nPosition.
  size_t m_nReady = 0;
  size_t m_nPosition = 0;
  // Indices below the count and above the last one handed out that the
  // last pass met, kept or not.
  size_t m_nOffered = 0;
  bool m_bTookAny = false;
  uint32_t m_nLastTaken = 0;
};

}  // namespace translator
