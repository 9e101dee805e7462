// The captured output's two halves.
#include "capture.h"

namespace kit {

void Capture::Take(const char* bytes, uint32_t count) {
  total += count;
  while (count > 0 && headLength < kCaptureHalf) {
    head[headLength++] = *bytes++;
    --count;
  }
  for (; count > 0; --count) tail[tailWritten++ % kCaptureHalf] = *bytes++;
}

void Capture::TailPieces(const char** first, uint32_t* firstLength, const char** second,
                         uint32_t* secondLength) const {
  if (tailWritten <= kCaptureHalf) {
    *first = tail;
    *firstLength = tailWritten;
    *second = tail;
    *secondLength = 0;
    return;
  }
  const uint32_t at = tailWritten % kCaptureHalf;
  *first = tail + at;
  *firstLength = kCaptureHalf - at;
  *second = tail;
  *secondLength = at;
}

uint32_t Capture::Ordered(char* out) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < headLength; ++i) out[n++] = head[i];
  if (Dropped() > 0) out[n++] = '\n';
  const char* pieces[2];
  uint32_t lengths[2];
  TailPieces(&pieces[0], &lengths[0], &pieces[1], &lengths[1]);
  for (int p = 0; p < 2; ++p) {
    for (uint32_t i = 0; i < lengths[p]; ++i) out[n++] = pieces[p][i];
  }
  return n;
}

}  // namespace kit
