// regmigrate.exe end to end on the machine itself, for the test kit: an
// old-layout task and channel list below the suite's key, the real program
// beside this one, then the records it wrote, byte for byte, after a first
// and a second run. The keys below HKEY_LOCAL_MACHINE\Software\Haldrun\Video
// are removed before and after (the runner keeps what the machine held
// there); Software\Haldrun itself only when this program made it.
#include <windows.h>

#include "e2e_check.h"
#include "layout_keys.h"

namespace {

using layout::kChannel;
using layout::kData;
using layout::kSuite;
using layout::kTasks;
using layout::kVideo;
using layout::kWarden;
const char kCodec3[] = LAYOUT_VIDEO "\\ZKFM\\Codec\\3";

// CheckWritten spells these frequencies again as the value names "8750" and "9120", so a change
// here must be made there too.
const DWORD kA = 8750, kB = 9120;

bool SetDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

bool SetText(HKEY key, const char* name, const char* text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(lstrlenA(text) + 1)) == ERROR_SUCCESS;
}

// One registry value to write. With text null, number goes out as a REG_DWORD; otherwise number is
// ignored.
struct Value {
  const char* name;
  DWORD number;
  const char* text;  // a REG_SZ value when set
};

// Writes HKEY_LOCAL_MACHINE\path with the given values.
bool WriteKey(const char* path, const Value* values, int count) {
  suite::RegKey key;
  // Creates the missing keys above path as well and opens a key that exists, so the callers need
  // not write parents first.
  if (suite::KeepIfSucceeded(key, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                  key.put(), nullptr)) != ERROR_SUCCESS)
    return false;
  bool ok = true;
  // After the first failure ok stays false and the remaining values are not written.
  for (int i = 0; i < count; ++i)
    ok = ok && (values[i].text ? SetText(key.get(), values[i].name, values[i].text)
                               : SetDword(key.get(), values[i].name, values[i].number));
  return ok;
}

// Stores the lowest byte first, as the records are compared byte by byte: 8750 is 0x222E and
// becomes 2E 22 00 00.
void Put32(BYTE* record, DWORD offset, DWORD value) {
  for (DWORD i = 0; i < 4; ++i) record[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

void Put16(BYTE* record, DWORD offset, DWORD value) {
  record[offset] = static_cast<BYTE>(value);
  record[offset + 1] = static_cast<BYTE>(value >> 8);
}

// Writes no terminator; it relies on the record being zero behind the text.
void PutText(BYTE* record, DWORD offset, const char* text) {
  for (DWORD i = 0; text[i] != '\0'; ++i) record[offset + i] = static_cast<BYTE>(text[i]);
}

// Compares HKEY_LOCAL_MACHINE\path's value with want (REG_BINARY of size
// bytes); detail says how they differ.
bool SameBinary(const char* path, const char* name, const BYTE* want, DWORD size, char* detail) {
  // Stays empty on success, which makes Checks::That leave the detail out. The buffer's size is
  // not passed, so the caller must give room for the longest message; CheckWritten gives 200
  // bytes.
  detail[0] = '\0';
  const suite::RegKey key = e2e::OpenKey(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE);
  if (!key) {
    lstrcpyA(detail, "no such key");
    return false;
  }
  // Sixteen bytes larger than the largest expected value, the 4096-byte channel table, so a value
  // slightly too long is reported with its type and length. One that is longer still fails in the
  // query and shows as a status.
  static BYTE got[4096 + 16];
  DWORD type = 0, length = sizeof got;
  const LONG status = RegQueryValueExA(key.get(), name, nullptr, &type, got, &length);
  if (status != ERROR_SUCCESS) {
    wsprintfA(detail, "no value (status %ld)", status);
    return false;
  }
  if (type != REG_BINARY || length != size) {
    wsprintfA(detail, "type %lu, %lu bytes; want REG_BINARY, %lu bytes", type, length, size);
    return false;
  }
  for (DWORD i = 0; i < size; ++i) {
    if (got[i] != want[i]) {
      wsprintfA(detail, "byte %lu is 0x%02x, want 0x%02x", i, got[i], want[i]);
      return false;
    }
  }
  return true;
}

bool DwordIs(const char* path, const char* name, DWORD want, char* detail) {
  BYTE bytes[4];
  Put32(bytes, 0, want);
  detail[0] = '\0';
  const suite::RegKey key = e2e::OpenKey(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE);
  if (!key) {
    lstrcpyA(detail, "no such key");
    return false;
  }
  DWORD type = 0, value = 0, length = sizeof value;
  const LONG status = RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &length);
  // Status, type and value are judged together and all go into the message. When the value is
  // missing, type and value print as 0.
  if (status != ERROR_SUCCESS || type != REG_DWORD || value != want) {
    wsprintfA(detail, "status %ld, type %lu, value %lu; want REG_DWORD %lu", status, type, value, want);
    return false;
  }
  return true;
}

// A key that does not open counts as a missing value too.
bool ValueMissing(const char* path, const char* name) {
  const suite::RegKey key = e2e::OpenKey(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE);
  return !key || RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS;
}

// The old layout: one FM task with its codec, three channels of which two
// share a frequency (the first one's preset and favourite stay).
bool WriteOldLayout() {
  const Value codec[] = {{"Name", 0, "MPEG Layer-3 128k"}};
  const Value warden[] = {{"TaskNum", 1, nullptr}};
  // The names with an underscore hold the end time. The recording runs past midnight, from 24
  // December 20:15:05 to 25 December 01:30:59, so start and end differ in the day as well. The
  // count 19 given to WriteKey below must match these rows.
  const Value task[] = {{"ChNum", 4, nullptr},        {"Lapse", 30, nullptr},  {"Mode", 0x103, nullptr},
                        {"Compress", 0x00030005, nullptr}, {"Daily", 0, nullptr}, {"Comments", 0, "Morning news"},
                        {"SaveAs", 0, "C:\\Rec\\news.wav"},  {"Year", 2025, nullptr}, {"Month", 12, nullptr},
                        {"Day", 24, nullptr},         {"Hour", 20, nullptr},   {"Minute", 15, nullptr},
                        {"Second", 5, nullptr},       {"_Year", 2025, nullptr}, {"_Month", 12, nullptr},
                        {"_Day", 25, nullptr},        {"_Hour", 1, nullptr},   {"_Minute", 30, nullptr},
                        {"_Second", 59, nullptr}};
  const Value list[] = {{"Total Channel", 3, nullptr}};
  const Value channel0[] = {{"Frequence", kA, nullptr}, {"Preset", 2, nullptr}, {"Favor", 1, nullptr}};
  const Value channel1[] = {{"Frequence", kB, nullptr}};
  // Repeats the frequency of channel0 with another preset and favourite, so a migration that let
  // the later entry win would show up in the record and in the preset table.
  const Value channel2[] = {{"Frequence", kA, nullptr}, {"Preset", 4, nullptr}, {"Favor", 2, nullptr}};
  char taskKey[200], channelKey[3][200];
  wsprintfA(taskKey, "%s\\task0", kTasks);
  for (int i = 0; i < 3; ++i) wsprintfA(channelKey[i], "%s\\Channel%d", kChannel, i);
  return WriteKey(kCodec3, codec, 1) && WriteKey(kWarden, warden, 1) && WriteKey(taskKey, task, 19) &&
         WriteKey(kChannel, list, 1) && WriteKey(channelKey[0], channel0, 3) && WriteKey(channelKey[1], channel1, 1) &&
         WriteKey(channelKey[2], channel2, 3);
}

// The expected values, at their full size. As statics they start as zeros, and MakeExpected fills
// in just the fields that matter; the zeros around them are compared as well.
BYTE g_task[1024];
BYTE g_recordA[528];
BYTE g_recordB[528];
BYTE g_presets[10 * 4];
BYTE g_channels[1024 * 4];

// What regmigrate must write for that layout.
void MakeExpected() {
  Put32(g_task, 0, 0x103);
  Put32(g_task, 4, 4);
  Put32(g_task, 8, 0);
  const DWORD start[] = {2025, 12, 24, 20, 15, 5}, end[] = {2025, 12, 25, 1, 30, 59};
  // Year, month, day, hour, minute, second, as in a SYSTEMTIME (the day of
  // the week, between month and day, stays 0).
  const DWORD offsets[] = {0, 2, 6, 8, 10, 12};
  for (int i = 0; i < 6; ++i) {
    // The two times are 16 bytes each, at 12 and 28. The start hour 20 thus goes to offset 12 + 8
    // = 20 and the end hour 1 to 28 + 8 = 36. The milliseconds stay 0, like the day of the week.
    Put16(g_task, 12 + offsets[i], start[i]);
    Put16(g_task, 28 + offsets[i], end[i]);
  }
  Put32(g_task, 44, 30);
  Put32(g_task, 48, 0x00030005);
  // This text is not among the task's own values: it is the Name that WriteOldLayout puts below
  // kCodec3.
  PutText(g_task, 128, "MPEG Layer-3 128k");
  PutText(g_task, 256, "C:\\Rec\\news.wav");
  // The odd offset is part of the layout: the text before it has 255 bytes, from 256 to 510.
  PutText(g_task, 511, "Morning news");

  // Offset 0 holds the channel's place in the channel table, 0 for kA and 1 for kB. After it come
  // preset, favourite and frequency; kB has neither of the first two, so its offsets 4 and 8 stay
  // 0.
  Put32(g_recordA, 0, 0);
  Put32(g_recordA, 4, 2);
  Put32(g_recordA, 8, 1);
  Put32(g_recordA, 12, kA);
  Put32(g_recordB, 0, 1);
  Put32(g_recordB, 12, kB);
  // Preset numbers start at 1 and slots at 0, so preset 2 is slot 1. Slot 3 must stay 0, since
  // preset 4 of the repeated channel is dropped.
  Put32(g_presets, 1 * 4, kA);
  Put32(g_channels, 0, kA);
  Put32(g_channels, 4, kB);
}

// Expects the same after both runs, so a second migration must neither add to nor alter what the
// first one wrote. The run's name opens each line to tell the two apart.
void CheckWritten(e2e::Checks& checks, const char* run) {
  char what[200], detail[200];
  wsprintfA(what, "%s: the task record", run);
  checks.That(SameBinary(kTasks, "0", g_task, sizeof g_task, detail), what, detail);
  wsprintfA(what, "%s: no second task record", run);
  // A migration that appended the task again on its second run would be caught here.
  checks.That(ValueMissing(kTasks, "1"), what);
  wsprintfA(what, "%s: NumOfTask", run);
  checks.That(DwordIs(kWarden, "NumOfTask", 1, detail), what, detail);
  wsprintfA(what, "%s: the record of %lu (first preset and favourite)", run, kA);
  checks.That(SameBinary(kData, "8750", g_recordA, sizeof g_recordA, detail), what, detail);
  wsprintfA(what, "%s: the record of %lu", run, kB);
  checks.That(SameBinary(kData, "9120", g_recordB, sizeof g_recordB, detail), what, detail);
  wsprintfA(what, "%s: the preset table", run);
  checks.That(SameBinary(kChannel, "Preset", g_presets, sizeof g_presets, detail), what, detail);
  wsprintfA(what, "%s: the channel table", run);
  checks.That(SameBinary(kChannel, "Channel", g_channels, sizeof g_channels, detail), what, detail);
  wsprintfA(what, "%s: Total Channel", run);
  // The old list said 3; the two channels that share a frequency are now one.
  checks.That(DwordIs(kChannel, "Total Channel", 2, detail), what, detail);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  e2e::Checks checks("e2e_regmigrate");
  char program[MAX_PATH];
  // Ends before the registry is touched when there is no program to run.
  if (!e2e::FoundProgram(checks, "regmigrate.exe", SUITE_E2E_BUILT_PROGRAM, program, sizeof program))
    return checks.End();

  // Must be read before WriteOldLayout, which creates this key along with those below it.
  const bool suiteWasThere = e2e::KeyExists(kSuite);
  e2e::DeleteTree(HKEY_LOCAL_MACHINE, kVideo);
  // When the layout can't be written in full, the runs are skipped but the removal below still
  // takes place.
  if (checks.That(WriteOldLayout(), "the old layout is written")) {
    MakeExpected();
    const char* const runs[] = {"first run", "second run"};
    for (const char* run : runs) {
      DWORD elapsed = 0;
      // A program that did not start or was ended after two minutes gives 0xFFFFFFFF, and so fails
      // the check on the exit code.
      const DWORD code = e2e::Run(program, 120000, &elapsed);
      char what[100], detail[100];
      wsprintfA(what, "%s: regmigrate.exe ends with 0", run);
      wsprintfA(detail, "exit code 0x%08lx after %lu ms", code, elapsed);
      // Leaves the loop rather than the function, so that the keys are still removed. The second
      // run would tell nothing after a failed first one.
      if (!checks.That(code == 0, what, detail)) break;
      CheckWritten(checks, run);
    }
  }

  e2e::DeleteTree(HKEY_LOCAL_MACHINE, kVideo);
  // The test for emptiness matters: RegDeleteKeyA would delete a key together with its values, and
  // on the 95 family with its subkeys too.
  if (!suiteWasThere && e2e::KeyIsEmpty(kSuite)) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSuite);
  // Counts like the other checks, so keys left behind make the exit code 1.
  checks.That(!e2e::KeyExists(kVideo), "its keys are removed");
  return checks.End();
}
