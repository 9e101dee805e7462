// Building the new layout's task record from the values and texts read out
// of one old task.
#include "task_record.h"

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

}  // namespace translator
