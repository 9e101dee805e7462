// The output kept of a test program's run: its first kCaptureHalf bytes
// (the head) and its last kCaptureHalf bytes (the tail, a ring), with the
// count of what lies between. Platform-free, for the native tests.
#pragma once

#include <stdint.h>

namespace kit {

constexpr uint32_t kCaptureHalf = 16 * 1024;

struct Capture {
  char head[kCaptureHalf];
  char tail[kCaptureHalf];
  uint32_t headLength;
  // Bytes that went into tail in all, of which the last kCaptureHalf are
  // kept (the ring's end is at tailWritten % kCaptureHalf).
  uint32_t tailWritten;
  uint32_t total;

  void Clear() { headLength = tailWritten = total = 0; }
  void Take(const char* bytes, uint32_t count);
  // The bytes that were dropped between head and tail.
  uint32_t Dropped() const { return tailWritten > kCaptureHalf ? tailWritten - kCaptureHalf : 0; }
  // The tail's kept bytes in the order they came, as two pieces (the
  // second may be empty).
  void TailPieces(const char** first, uint32_t* firstLength, const char** second, uint32_t* secondLength) const;
  // What was kept in order into out (2 * kCaptureHalf + 1 bytes): the
  // head, a line end where bytes were dropped, then the tail; its length.
  uint32_t Ordered(char* out) const;
};

}  // namespace kit
