// Runs one test program to its end or its time limit, with its standard
// output and error captured through a pipe. The captured text is bounded:
// its first and its last kCaptureHalf bytes are kept, with the count of
// what lies between.
#pragma once

#include <windows.h>

#include "capture.h"
#include "results.h"

namespace kit {

struct Run {
  Outcome outcome;
  DWORD exitCode;
  // Milliseconds from the start to the end (or to the end by the runner).
  DWORD milliseconds;
  // GetLastError of the failed start.
  DWORD startError;
};

// Starts program (a full path) with its folder as current directory and no
// arguments, waits at most limitMs, then ends it; what it wrote goes to
// capture. Only the program itself is waited for: a process that it left
// running and that still holds the pipe does not keep the runner waiting.
Run RunProgram(const char* program, const char* folder, DWORD limitMs, Capture& capture);

// The exit code given to a program that the runner ended.
constexpr DWORD kEndedCode = 0xE0DEDEAD;

}  // namespace kit
