// Prints, in readable form, what the schedule translator wrote: the task
// records, the channel records and the preset and channel tables, decoded
// from the registry. "--dates" prints the local and the UTC date instead.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "channel_plan.h"
#include "layout_keys.h"
#include "suitelib/owners.h"
#include "task_record.h"

namespace {

using layout::kChannel;
using layout::kData;
using layout::kTasks;
using layout::kWarden;

// Opens the key afresh for every value. On failure neither data nor type is touched, so a caller
// keeps what it had. A value larger than the 65536-byte buffer makes the query fail and is
// reported like an absent one.
bool ReadValue(const char* path, const char* name, std::string* data, DWORD* type = nullptr) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put())) != ERROR_SUCCESS)
    return false;
  std::vector<char> buffer(65536);
  DWORD size = static_cast<DWORD>(buffer.size());
  DWORD valueType = 0;
  const bool ok = RegQueryValueExA(key.get(), name, nullptr, &valueType, reinterpret_cast<BYTE*>(buffer.data()),
                                   &size) == ERROR_SUCCESS;
  if (ok) {
    // The query has replaced size with the number of bytes stored. Passing that length keeps
    // embedded NULs, and the callers' exact size checks depend on it.
    data->assign(buffer.data(), size);
    if (type) *type = valueType;
  }
  return ok;
}

// Only the length is checked, not the registry type: whatever holds exactly 4 bytes is accepted.
// On false *value keeps its old content.
bool ReadNumber(const char* path, const char* name, DWORD* value) {
  std::string data;
  if (!ReadValue(path, name, &data) || data.size() != 4) return false;
  memcpy(value, data.data(), 4);
  return true;
}

// A record's text field in quotes: up to its first NUL, and never past the
// field's end, since a record read from the registry need not hold a NUL.
template <size_t N>
std::string Quoted(const char (&field)[N]) {
  const void* nul = memchr(field, '\0', N);
  const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : N;
  return "\"" + std::string(field, length) + "\"";
}

std::string Date(const translator::RecordTime& t) {
  char text[64];
  snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  return text;
}

void DumpTasks() {
  DWORD count = 0;
  if (!ReadNumber(kWarden, "NumOfTask", &count)) {
    printf("Recording tasks: no \"NumOfTask\" written\n");
    return;
  }
  printf("Recording tasks (NumOfTask = %lu)\n", static_cast<unsigned long>(count));
  // The migration names its records "0", "1" and so on and raises the count only after a
  // successful write, so counting up to NumOfTask reaches each of them.
  for (DWORD i = 0; i < count; ++i) {
    std::string data;
    char name[16];
    snprintf(name, sizeof name, "%lu", static_cast<unsigned long>(i));
    // The exact size must be settled before the memcpy below, which takes sizeof r bytes whatever
    // data holds. A bad record is reported and the rest are still printed.
    if (!ReadValue(kTasks, name, &data) || data.size() != sizeof(translator::TaskRecord)) {
      printf("  record %s: missing or not 1024 bytes\n", name);
      continue;
    }
    translator::TaskRecord r;
    memcpy(&r, data.data(), sizeof r);
    const bool fm = translator::IsFmTask(r.nMode);
    printf("  record %s: %s task, mode 0x%lx, channel %lu, %s\n", name, fm ? "FM" : "TV",
           static_cast<unsigned long>(r.nMode), static_cast<unsigned long>(r.nChannel),
           r.nDaily ? "daily" : "once");
    printf("    start %s   end %s   lapse %lu\n", Date(r.stStart).c_str(), Date(r.stEnd).c_str(),
           static_cast<unsigned long>(r.nLapse));
    if (fm) {
      printf("    compression 0x%08lx (codec %lu) %s\n", static_cast<unsigned long>(r.nCompression),
             static_cast<unsigned long>(translator::FmCodecNumber(r.nCompression)),
             Quoted(r.szCompressionName).c_str());
    } else {
      // The value is split by byte, so the figure labelled "bit 17" comes from bit 24 of
      // nCompression. For example 0x01000203 prints profile byte 3, MTS_mode byte 2, bit 16 as 0
      // and bit 17 as 1.
      printf("    compression 0x%08lx (profile byte %lu; MTS_mode byte %lu, bit 16 %lu, bit 17 %lu) %s\n",
             static_cast<unsigned long>(r.nCompression), static_cast<unsigned long>(r.nCompression & 0xFF),
             static_cast<unsigned long>((r.nCompression >> 8) & 0xFF),
             static_cast<unsigned long>((r.nCompression >> 16) & 1),
             static_cast<unsigned long>((r.nCompression >> 24) & 1), Quoted(r.szCompressionName).c_str());
    }
    printf("    save as %s\n    comments %s\n", Quoted(r.szSaveAs).c_str(), Quoted(r.szComments).c_str());
  }
}

void DumpChannels() {
  DWORD total = 0;
  std::string presetData, channelData;
  // "Total Channel" also exists in a list that was not converted, so it proves nothing alone. The
  // two tables do, and their sizes must match because fixed-size copies follow.
  if (!ReadValue(kChannel, "Preset", &presetData) || !ReadValue(kChannel, "Channel", &channelData) ||
      presetData.size() != 40 || channelData.size() != 4096 || !ReadNumber(kChannel, "Total Channel", &total)) {
    printf("FM channels: not converted\n");
    return;
  }
  printf("FM channels (Total Channel = %lu)\n", static_cast<unsigned long>(total));
  DWORD table[1024];
  memcpy(table, channelData.data(), sizeof table);
  // Entries are filled from the front, so the first zero ends the listing, whatever total says.
  for (DWORD k = 0; k < 1024 && table[k] != 0; ++k) {
    char name[16];
    // Value names are the frequency as a signed number, as the migration writes them: 4294967295
    // is looked up as "-1".
    snprintf(name, sizeof name, "%ld", static_cast<long>(static_cast<LONG>(table[k])));
    std::string data;
    if (!ReadValue(kData, name, &data) || data.size() != sizeof(translator::ChannelRecord)) {
      printf("  [%lu] %s: record missing\n", static_cast<unsigned long>(k), name);
      continue;
    }
    translator::ChannelRecord r;
    memcpy(&r, data.data(), sizeof r);
    printf("  [%lu] frequency %lu, index %lu, preset %lu, favourite %lu, name %s\n", static_cast<unsigned long>(k),
           static_cast<unsigned long>(r.nFrequency), static_cast<unsigned long>(r.nIndex),
           static_cast<unsigned long>(r.nPreset), static_cast<unsigned long>(r.nFavorite), Quoted(r.szName).c_str());
  }
  DWORD presets[10];
  memcpy(presets, presetData.data(), sizeof presets);
  printf("  preset table:");
  // Entry k belongs to preset k + 1; 0 means that no written record claimed it.
  for (int k = 0; k < 10; ++k) printf(" %d:%lu", k + 1, static_cast<unsigned long>(presets[k]));
  printf("\n  channel table:");
  DWORD shown = 0;
  // Zero entries below total are printed too, so a gap inside the counted part stays visible. With
  // total 3 and three entries filled, shown ends at 3 and 1021 is reported as the rest.
  for (DWORD k = 0; k < 1024; ++k)
    if (table[k] != 0 || k < total) {
      printf(" %lu", static_cast<unsigned long>(table[k]));
      ++shown;
    }
  printf(" (then %lu zero entries)\n", static_cast<unsigned long>(1024 - shown));
}

}  // namespace

int main(int argc, char** argv) {
  // Daily tasks are stamped with the UTC date of the migration run, which can differ from the
  // local date near midnight; printing both lets a caller tell which one a record carries.
  if (argc > 1 && strcmp(argv[1], "--dates") == 0) {
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    GetSystemTime(&utc);
    printf("local %u-%u-%u utc %u-%u-%u\n", local.wYear, local.wMonth, local.wDay, utc.wYear, utc.wMonth, utc.wDay);
    return 0;
  }
  DumpTasks();
  DumpChannels();
  return 0;
}
