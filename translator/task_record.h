// The scheduled task record of the new registry layout, and the rules that
// build it from the values read out of one old task. Free of any platform
// call, so it also builds natively (unit tests, sanitizers, fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "read_number.h"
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

}  // namespace translator
