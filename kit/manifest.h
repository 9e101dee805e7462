// The kit's manifest (manifest.txt beside the runner), which the build makes
// from the table of test programs. One line each, fields separated by blanks;
// '#' starts a comment:
//   kit TEXT...                      what the kit was built from
//   program FILE RELEASES KIND [FLAG...]
//                                    a test program of the kit's folder, the
//                                    releases it runs on (a comma-separated
//                                    list of win95, win98, winme, nt40,
//                                    win2k, winxp) and its kind: run, or
//                                    last (runs only with the runner's
//                                    switch, after the report's totals).
//                                    Flags, each at most once: cmov when it
//                                    holds instructions a 486 lacks (which it
//                                    carries out itself where the processor
//                                    lacks them), msvcrt when it needs the C
//                                    runtime DLL.
// A line that is none of these, a field that does not fit its buffer, a
// release not of the six, a flag not known or given twice, or a field too
// many makes the line not understood: the runner then refuses, naming the
// line. Platform-free: the native tests read it too.
#pragma once

#include <stdint.h>

namespace kit {

constexpr uint32_t kMaxPrograms = 256;
constexpr uint32_t kNameSize = 64;
constexpr uint32_t kReleasesSize = 64;
constexpr uint32_t kKitTextSize = 200;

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
  uint32_t count;
  // The first line not understood (0: none), counted from 1, for the report.
  uint32_t badLine;
};

// Reads the manifest from text (count bytes, need not end with a NUL).
// False when a line is not understood (badLine names it) or there are more
// than kMaxPrograms programs; what came before stays in manifest.
bool ParseManifest(const char* text, uint32_t count, Manifest& manifest);

// Whether a comma-separated release list holds the release (win98 ...),
// the whole name only.
bool ListHolds(const char* releases, const char* release);

// How many programs of the manifest name the release in their row.
uint32_t ProgramsFor(const Manifest& manifest, const char* release);

}  // namespace kit
