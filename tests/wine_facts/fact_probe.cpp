// Measures what a Wine process takes from its Unix environment, for the
// facts that only a whole process shows (its locale, code page and time
// zone). With an expected answer it checks it and, on a mismatch, names the
// tests that rely on the fact and what to revisit; exit code 1.
//
//   fact_probe.exe language|codepage|utcoffset|version|childlanguage [EXPECTED]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "suite_test.h"

namespace {

struct Fact {
  const char* kind;
  const char* fact;
  const char* reliedOnBy;
  const char* revisit;
};

const Fact kFacts[] = {
    {"language", "the user's language follows LC_ALL of the Wine process, not LANG",
     "UserLanguage.* (tests/sysinfo/CMakeLists.txt: LC_ALL per locale)",
     "set the locale those tests need in whatever Wine now reads (LANG, a registry setting)"},
    {"codepage", "the ANSI code page follows LC_ALL, with no Unix locale installed",
     "the double-byte tests (made by suite_add_code_page_test, names ending .cp932, .cp936, .cp949, .cp950)",
     "how suite_add_code_page_test gives each run its code page (the locales, or a registry setting)"},
    {"utcoffset", "the time zone follows TZ of the Wine process; TZ=XST-24 is a day ahead of UTC",
     "TaskMigration.DailyTasksTakeTheRunsUtcDate and the other regmigrate tests, and TimeStamps.*, run with ENV "
     "TZ=XST-24",
     "the ENV TZ=... of tests/translator/CMakeLists.txt and tests/registry/CMakeLists.txt: the daily-task date and "
     "the stamps' local date must differ from UTC's"},
    {"version", "release emulation per program file name (AppDefaults)",
     "ReleaseProbes.*, Restarter.ActsOnlyOnWindows98AndMe, the restart demo",
     "suite_test::EmulateRelease and the version figures those tests expect"},
    {"childlanguage", "a child started by a Windows program keeps its parent's Unix locale",
     "UserLanguage.* (one ctest per locale, never one parent starting children under several)",
     "whether one test program could now start a child per locale"},
};

std::string Measure(const std::string& kind) {
  char text[64];
  if (kind == "language") {
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(GetUserDefaultLangID()));
  } else if (kind == "codepage") {
    std::snprintf(text, sizeof text, "%u", GetACP());
  } else if (kind == "utcoffset") {
    // Local time minus UTC, in minutes.
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    FILETIME u, l;
    SystemTimeToFileTime(&utc, &u);
    SystemTimeToFileTime(&local, &l);
    const LONGLONG difference = ((static_cast<LONGLONG>(l.dwHighDateTime) << 32) | l.dwLowDateTime) -
                                ((static_cast<LONGLONG>(u.dwHighDateTime) << 32) | u.dwLowDateTime);
    // Rounded to whole minutes: the two queries are a moment apart.
    std::snprintf(text, sizeof text, "%lld", (difference + 300000000LL) / 600000000LL);
  } else if (kind == "version") {
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) return "failed";
    std::snprintf(text, sizeof text, "%lu.%lu.%lu", info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId);
  } else if (kind == "childlanguage") {
    // Started with another locale in its environment block.
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string output;
    const DWORD code = suite_test::RunProgram(self, "language", 60000, &output,
                                              {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "LANGUAGE=de"});
    if (code != 0) return "child failed";
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
  } else {
    return "unknown kind";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string got = Measure(argv[1]);
  if (argc < 3) {
    std::printf("%s\n", got.c_str());
    return 0;
  }
  if (got == argv[2]) {
    std::printf("%s: %s\n", argv[1], got.c_str());
    return 0;
  }
  for (const Fact& f : kFacts) {
    if (std::strcmp(f.kind, argv[1]) != 0) continue;
    std::printf("Wine fact no longer holds: %s\n  expected %s, got %s\n  relied on by: %s\n  revisit: %s\n", f.fact,
                argv[2], got.c_str(), f.reliedOnBy, f.revisit);
  }
  return 1;
}
