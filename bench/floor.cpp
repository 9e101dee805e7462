// The floor of the schedule translator's cost: only the registry writes that
// regmigrate.exe makes for the benchmark's layout of n tasks and n channels
// (each write through its own open, flush and close, as the translator's key
// handle does), with nothing read.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "layout_keys.h"
#include "plan.h"
#include "suitelib/owners.h"

namespace {

using layout::kChannel;
using layout::kData;
using layout::kTasks;
using layout::kWarden;

// Flushes the key, then closes it, as the translator's key handle does.
void FlushAndClose(suite::RegKey& key) {
  RegFlushKey(key.get());
  key.reset();
}

void WriteOnce(const char* path, const char* name, DWORD type, const void* data, DWORD size) {
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, key.put())) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size);
  FlushAndClose(key);
}

}  // namespace

int main(int argc, char** argv) {
  const DWORD n = argc > 1 ? static_cast<DWORD>(strtoul(argv[1], nullptr, 10)) : 0;
  static unsigned char task[1024];
  static unsigned char channel[528];
  static DWORD presets[10];
  static DWORD table[1024];
  char name[16];
  DWORD written = 0;
  for (DWORD i = 0; i < n; ++i) {
    snprintf(name, sizeof name, "%d", static_cast<int>(written++));
    WriteOnce(kTasks, name, REG_BINARY, task, sizeof task);
  }
  WriteOnce(kWarden, "NumOfTask", REG_DWORD, &written, sizeof written);

  suite::RegKey list, data;
  if (suite::KeepIfSucceeded(list, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kChannel, 0, KEY_ALL_ACCESS, list.put())) !=
      ERROR_SUCCESS)
    return 1;
  if (suite::KeepIfSucceeded(data, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kData, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                   KEY_ALL_ACCESS, nullptr, data.put(), nullptr)) != ERROR_SUCCESS)
    return 1;
  // One record per distinct frequency (the list repeats after 1000).
  DWORD distinct = 0;
  for (DWORD i = 0; i < n && i < 1000; ++i) {
    const DWORD frequency = bench::ChannelFrequency(i);
    table[distinct++] = frequency;
    snprintf(name, sizeof name, "%d", static_cast<int>(frequency));
    RegSetValueExA(data.get(), name, 0, REG_BINARY, channel, sizeof channel);
  }
  FlushAndClose(data);
  RegSetValueExA(list.get(), "Preset", 0, REG_BINARY, reinterpret_cast<const BYTE*>(presets), sizeof presets);
  RegSetValueExA(list.get(), "Channel", 0, REG_BINARY, reinterpret_cast<const BYTE*>(table), sizeof table);
  RegSetValueExA(list.get(), "Total Channel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&distinct), sizeof distinct);
  FlushAndClose(list);
  return 0;
}
