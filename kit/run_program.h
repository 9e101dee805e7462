// Runs one test program to its end or its time limit, with its standard
// output and error captured through a pipe. The captured text is bounded:
// its first and its last kCaptureHalf bytes are kept, with the count of
// what lies between.
#pragma once

#include <windows.h>

namespace kit {

constexpr DWORD kCaptureHalf = 16 * 1024;

// The output kept of a run: the head, then (when more came) the tail, the
// last bytes written, which wrap round in tail.
struct Capture {
  char head[kCaptureHalf];
  char tail[kCaptureHalf];
  DWORD headLength;
  // Bytes that went into tail in all, of which the last kCaptureHalf are
  // kept (the ring's end is at tailWritten % kCaptureHalf).
  DWORD tailWritten;
  DWORD total;

  void Clear() { headLength = tailWritten = total = 0; }
  void Take(const char* bytes, DWORD count);
  // The bytes that were dropped between head and tail.
  DWORD Dropped() const { return tailWritten > kCaptureHalf ? tailWritten - kCaptureHalf : 0; }
};

enum class Outcome { kExited, kEnded, kNotStarted };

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
