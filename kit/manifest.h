// The kit's manifest (manifest.txt beside the runner), which the build makes
// from the table of test programs. One line each, fields separated by blanks;
// '#' starts a comment:
//   kit TEXT...                      what the kit was built from
//   program FILE RELEASES KIND [cmov] [msvcrt]
//                                    a test program of the kit's folder, the
//                                    releases it runs on (win95,win98,...)
//                                    and its kind: run, or last (runs only
//                                    with the runner's switch, after the
//                                    report's totals); cmov when it holds
//                                    instructions a 486 lacks (which it
//                                    carries out itself where the
//                                    processor lacks them); msvcrt when it
//                                    needs the C runtime DLL
#pragma once

#include <windows.h>

namespace kit {

constexpr DWORD kMaxPrograms = 256;
constexpr DWORD kNameSize = 64;
constexpr DWORD kReleasesSize = 64;
constexpr DWORD kKitTextSize = 200;

struct Program {
  char file[kNameSize];
  char releases[kReleasesSize];
  bool last;
  bool cmov;
  bool msvcrt;
};

struct Manifest {
  char kit[kKitTextSize];
  Program programs[kMaxPrograms];
  DWORD count;
  // The first line not understood (0: none), for the report.
  DWORD badLine;
};

// Reads the manifest from text (count bytes, need not end with a NUL).
// False when a line is not understood (badLine names it) or there are more
// than kMaxPrograms programs; what came before stays in manifest.
bool ParseManifest(const char* text, DWORD count, Manifest& manifest);

// Whether a comma-separated release list holds the release (win98 ...).
bool ListHolds(const char* releases, const char* release);

}  // namespace kit
