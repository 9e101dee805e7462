// Building the new layout's task and channel records from the values read
// out of the old layout, and the order in which the old subkeys are visited.
#include "task_record.h"

#include <algorithm>
#include <cstring>

namespace translator {

uint32_t PackTvCompression(uint32_t compress, uint32_t mtsMode) {
  return (compress & 0xFFu) | ((mtsMode & 0xFFu) << 8) | ((mtsMode & 0x10000u)) | ((mtsMode & 0x20000u) << 7);
}

void CopyTextField(char* field, size_t width, const char* text, LeadByteRule isLead) {
  if (text == nullptr || width == 0) return;
  const size_t length = WholeCharacterLength(text, width - 1, isLead);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

namespace {

uint16_t Low16(uint32_t value) { return static_cast<uint16_t>(value & 0xFFFFu); }

}  // namespace

void BuildTaskRecord(const TaskValues& values, const TaskTexts& texts, const RunDate& runDate, TaskRecord* record,
                     LeadByteRule isLead) {
  record->nChannel = values.channel;
  if (values.lapse.present) record->nLapse = values.lapse.value;
  record->nMode = values.mode;
  record->nCompression =
      IsFmTask(values.mode) ? values.compress : PackTvCompression(values.compress, values.mtsMode);
  CopyTextField(record->szCompressionName, sizeof record->szCompressionName, texts.compressionName, isLead);
  record->nDaily = values.daily;
  if (values.daily != 0) {
    record->stStart.wYear = record->stEnd.wYear = runDate.year;
    record->stStart.wMonth = record->stEnd.wMonth = runDate.month;
    record->stStart.wDay = record->stEnd.wDay = runDate.day;
  } else {
    record->stStart.wYear = Low16(values.date[0]);
    record->stStart.wMonth = Low16(values.date[1]);
    record->stStart.wDay = Low16(values.date[2]);
    record->stEnd.wYear = Low16(values.date[3]);
    record->stEnd.wMonth = Low16(values.date[4]);
    record->stEnd.wDay = Low16(values.date[5]);
  }
  record->stStart.wHour = Low16(values.time[0]);
  record->stStart.wMinute = Low16(values.time[1]);
  record->stStart.wSecond = Low16(values.time[2]);
  record->stEnd.wHour = Low16(values.time[3]);
  record->stEnd.wMinute = Low16(values.time[4]);
  record->stEnd.wSecond = Low16(values.time[5]);
  CopyTextField(record->szComments, sizeof record->szComments, texts.comments, isLead);
  CopyTextField(record->szSaveAs, sizeof record->szSaveAs, texts.saveAs, isLead);
}

void BuildChannelRecord(uint32_t frequency, const char* name, uint32_t nameSize, ReadNumber preset,
                        ReadNumber favor, ChannelRecord* record) {
  record->nFrequency = frequency;
  if (name != nullptr) std::memcpy(record->szName, name, std::min(nameSize, kChannelNameBytes));
  if (preset.present) record->nPreset = preset.value;
  if (favor.present) record->nFavorite = favor.value;
  if (!IsPresetNumber(record->nPreset)) record->nPreset = 0;
}

bool MergeChannelRecord(ReadNumber preset, ReadNumber favor, ChannelRecord* record) {
  if (record->nFavorite == 0 && favor.present && favor.value != 0) record->nFavorite = favor.value;
  if (!IsPresetNumber(record->nPreset) && preset.present && IsPresetNumber(preset.value)) {
    record->nPreset = preset.value;
    return true;
  }
  return false;
}

void CommitNewChannelRecord(const ChannelRecord& record, ChannelTables* tables) {
  if (!ChannelTableHasRoom(*tables)) return;
  tables->channel[tables->count] = record.nFrequency;
  ++tables->count;
}

void CommitPresetClaim(const ChannelRecord& record, ChannelTables* tables) {
  if (IsPresetNumber(record.nPreset)) tables->preset[record.nPreset - 1] = record.nFrequency;
}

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

bool LoopIndexOfName(const char* name, const char* prefix, uint32_t* index) {
  // The names are ASCII: byte by byte.
  SkipSameCharactersNoCase(&name, &prefix, NoLeadBytes);
  if (*prefix != '\0') return false;
  // What "%d" gives: an optional minus, then digits without leading zeros;
  // "0" alone, never "-0"; within the signed 32-bit range.
  const bool negative = *name == '-';
  if (negative) ++name;
  if (*name < '0' || *name > '9') return false;
  if (*name == '0' && (negative || name[1] != '\0')) return false;
  uint64_t magnitude = 0;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
    magnitude = magnitude * 10u + static_cast<uint64_t>(*name - '0');
    if (magnitude > 0x80000000u) return false;
  }
  if (!negative && magnitude > 0x7FFFFFFFu) return false;
  // The index as the loop's unsigned counter holds it.
  *index = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude)) : static_cast<uint32_t>(magnitude);
  return true;
}

void LoopIndexWindow::Reset(uint32_t* slots, size_t capacity, uint32_t count) {
  *this = LoopIndexWindow();
  m_pSlots = slots;
  m_nCapacity = capacity;
  m_nCount = count;
}

void LoopIndexWindow::BeginPass() {
  m_nKept = 0;
  m_nReady = 0;
  m_nPosition = 0;
  m_nOffered = 0;
}

void LoopIndexWindow::Offer(uint32_t index) {
  if (index >= m_nCount || (m_bTookAny && index <= m_nLastTaken)) return;
  ++m_nOffered;
  // During a pass the slots are a max-heap of the smallest indices met.
  if (m_nKept < m_nCapacity) {
    m_pSlots[m_nKept++] = index;
    std::push_heap(m_pSlots, m_pSlots + m_nKept);
  } else if (index < m_pSlots[0]) {
    std::pop_heap(m_pSlots, m_pSlots + m_nKept);
    m_pSlots[m_nKept - 1] = index;
    std::push_heap(m_pSlots, m_pSlots + m_nKept);
  }
}

void LoopIndexWindow::EndPass() {
  std::sort(m_pSlots, m_pSlots + m_nKept);
  // Names are unique in a key, but keep the loop's one visit per index.
  m_nKept = static_cast<size_t>(std::unique(m_pSlots, m_pSlots + m_nKept) - m_pSlots);
  m_nReady = m_nKept;
}

bool LoopIndexWindow::Take(uint32_t* index) {
  if (m_nPosition >= m_nReady) return false;
  *index = m_nLastTaken = m_pSlots[m_nPosition++];
  m_bTookAny = true;
  return true;
}

}  // namespace translator
