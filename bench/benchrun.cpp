// Times regmigrate.exe on old layouts of growing size against the floor
// program that makes only the same registry writes, each pair run on the
// same freshly prepared layout; then the huge-count case.
//
//   benchrun REGMIGRATE.exe FLOOR.exe REPEATS SIZE...
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "layout_keys.h"
#include "plan.h"
#include "rig.h"
#include "suitelib/owners.h"

namespace {

using layout::kChannel;
using layout::kData;
using layout::kTasks;
using layout::kVideo;
using layout::kWarden;

// The date and time values of an old task.
constexpr const char* kTimes[] = {"Year", "Month", "Day", "Hour", "Minute", "Second",
                                  "_Year", "_Month", "_Day", "_Hour", "_Minute", "_Second"};

void DeleteBelow(HKEY parent, const char* path) {
  {
    suite::RegKey key;
    if (suite::KeepIfSucceeded(key, RegOpenKeyExA(parent, path, 0, KEY_ALL_ACCESS, key.put())) == ERROR_SUCCESS) {
      char name[256];
      for (;;) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        DeleteBelow(key.get(), name);
      }
    }
  }
  RegDeleteKeyA(parent, path);
}

// Opens the key, creating it (and its parents) when missing; empty on failure.
suite::RegKey Create(const std::string& path) {
  suite::RegKey key;
  suite::KeepIfSucceeded(key, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                              key.put(), nullptr));
  return key;
}

void SetNumber(const suite::RegKey& key, const char* name, DWORD value) {
  RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

void SetText(const suite::RegKey& key, const char* name, const std::string& text) {
  RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
}

// n tasks (FM and TV, every fifth daily) and n channels; taskNum and
// channelCount are the stored counts.
void WriteOldLayout(DWORD n, DWORD taskNum, DWORD channelCount) {
  DeleteBelow(HKEY_LOCAL_MACHINE, kVideo);
  SetText(Create(std::string(kVideo) + "\\ZKFM\\Codec\\2"), "Name", "MPEG Layer-3");
  SetText(Create(std::string(kVideo) + "\\ZKTV\\ProfileName"), "7", "DVD");
  SetNumber(Create(kWarden), "TaskNum", taskNum);
  char name[32];
  for (DWORD i = 0; i < n; ++i) {
    snprintf(name, sizeof name, "\\task%d", static_cast<int>(i));
    const suite::RegKey key = Create(std::string(kTasks) + name);
    const bool fm = i % 2 == 0;
    SetNumber(key, "ChNum", i % 100);
    SetNumber(key, "Lapse", 60);
    SetNumber(key, "Mode", fm ? 0x101 : 0x002);
    SetNumber(key, "Compress", fm ? 0x20000 : 7);
    if (!fm) SetNumber(key, "MTS_mode", 0x10002);
    SetNumber(key, "Daily", i % 5 == 0);
    for (int t = 0; t < 12; ++t) SetNumber(key, kTimes[t], 10 + t);
    SetText(key, "Comments", "Recording number " + std::to_string(i));
    SetText(key, "SaveAs", "C:\\Recordings\\rec" + std::to_string(i) + ".mpg");
  }
  SetNumber(Create(kChannel), "Total Channel", channelCount);
  for (DWORD i = 0; i < n; ++i) {
    snprintf(name, sizeof name, "\\Channel%d", static_cast<int>(i));
    const suite::RegKey key = Create(std::string(kChannel) + name);
    SetNumber(key, "Frequence", bench::ChannelFrequency(i));
    SetText(key, "Name", "Station " + std::to_string(i));
    SetNumber(key, "Preset", i % 12);
    SetNumber(key, "Favor", i % 3 == 0);
  }
}

// Back to the old layout alone: the new values go, the count comes back.
void RemoveNewLayout(DWORD channelCount) {
  DeleteBelow(HKEY_LOCAL_MACHINE, kData);
  {
    suite::RegKey key;
    if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTasks, 0, KEY_ALL_ACCESS, key.put())) ==
        ERROR_SUCCESS) {
      char name[16];
      for (DWORD i = 0;; ++i) {
        snprintf(name, sizeof name, "%d", static_cast<int>(i));
        if (RegDeleteValueA(key.get(), name) != ERROR_SUCCESS) break;
      }
    }
  }
  RegDeleteValueA(Create(kWarden).get(), "NumOfTask");
  const suite::RegKey list = Create(kChannel);
  RegDeleteValueA(list.get(), "Preset");
  RegDeleteValueA(list.get(), "Channel");
  SetNumber(list, "Total Channel", channelCount);
}

// Seconds that one run of a program takes, start to end.
double TimeRun(const std::string& program, const std::string& arguments) {
  LARGE_INTEGER frequency, begin, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&begin);
  rig::Child child;
  if (!child.Start(program, arguments)) {
    fprintf(stderr, "cannot start %s\n", program.c_str());
    exit(1);
  }
  child.Wait(INFINITE);
  QueryPerformanceCounter(&end);
  return static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

DWORD ReadNumber(const char* path, const char* name) {
  DWORD value = 0xFFFFFFFF, size = 4;
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put())) == ERROR_SUCCESS)
    RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: benchrun REGMIGRATE.exe FLOOR.exe REPEATS SIZE...\n");
    return 2;
  }
  const std::string regmigrate = argv[1], floorProgram = argv[2];
  const int repeats = atoi(argv[3]);

  // The cost of starting a program that finds nothing to do.
  DeleteBelow(HKEY_LOCAL_MACHINE, kVideo);
  std::vector<double> idle;
  for (int r = 0; r < repeats; ++r) idle.push_back(TimeRun(regmigrate, ""));
  printf("empty registry: regmigrate %.3f s (program start and end)\n\n", Median(idle));
  printf("%8s %14s %12s %8s %16s %16s\n", "n", "regmigrate s", "floor s", "ratio", "per task+chan ms",
         "floor per ms");
  fflush(stdout);

  for (int a = 4; a < argc; ++a) {
    const DWORD n = static_cast<DWORD>(strtoul(argv[a], nullptr, 10));
    WriteOldLayout(n, n, n);
    std::vector<double> migrate, floorTimes;
    for (int r = 0; r < repeats; ++r) {
      RemoveNewLayout(n);
      migrate.push_back(TimeRun(regmigrate, ""));
      if (ReadNumber(kWarden, "NumOfTask") != n) fprintf(stderr, "n=%lu: unexpected NumOfTask\n", (unsigned long)n);
      RemoveNewLayout(n);
      floorTimes.push_back(TimeRun(floorProgram, std::to_string(n)));
    }
    const double m = Median(migrate), f = Median(floorTimes), start = Median(idle);
    printf("%8lu %14.3f %12.3f %8.2f %16.3f %16.3f\n", static_cast<unsigned long>(n), m, f, m / f,
           (m - start) * 1000.0 / n, (f - start) * 1000.0 / n);
    fflush(stdout);
  }

  // Stored counts of 4,000,000,000 over three subkeys, against a count of 3.
  std::vector<double> small, huge;
  for (int r = 0; r < repeats; ++r) {
    WriteOldLayout(3, 3, 3);
    small.push_back(TimeRun(regmigrate, ""));
    WriteOldLayout(3, 4000000000u, 4000000000u);
    huge.push_back(TimeRun(regmigrate, ""));
  }
  printf("\nhuge counts: TaskNum and Total Channel 3: %.3f s; 4,000,000,000 (3 subkeys): %.3f s; NumOfTask %lu, "
         "Total Channel %lu\n",
         Median(small), Median(huge), static_cast<unsigned long>(ReadNumber(kWarden, "NumOfTask")),
         static_cast<unsigned long>(ReadNumber(kChannel, "Total Channel")));
  DeleteBelow(HKEY_LOCAL_MACHINE, kVideo);
  return 0;
}
