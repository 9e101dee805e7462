// The kept output of a run: the first and the last 16 KB, in order.
#include "capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

kit::Capture g_capture;

// n bytes that do not repeat in any period a wrong cut could hide behind.
std::string Bytes(size_t n) {
  std::string text;
  uint32_t state = 12345;
  for (size_t i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    text += static_cast<char>('!' + (state >> 16) % 90);
  }
  return text;
}

std::string Ordered() {
  static char out[2 * kit::kCaptureHalf + 1];
  return std::string(out, g_capture.Ordered(out));
}

TEST(CaptureHalves, HeadTailAndDropped) {
  const size_t half = kit::kCaptureHalf;
  // Lengths around the head's size and the tail's, each taken in chunks of
  // several sizes (the pipe hands over any amount).
  const size_t lengths[] = {0, 1, half - 1, half, half + 1, 2 * half - 1, 2 * half, 2 * half + 1, 5 * half + 7};
  const size_t chunks[] = {1, 4096, 7 * half};
  for (size_t length : lengths) {
    for (size_t chunk : chunks) {
      SCOPED_TRACE("length " + std::to_string(length) + ", chunk " + std::to_string(chunk));
      const std::string all = Bytes(length);
      g_capture.Clear();
      for (size_t at = 0; at < length; at += chunk) {
        const size_t n = std::min(chunk, length - at);
        g_capture.Take(all.data() + at, static_cast<uint32_t>(n));
      }
      EXPECT_EQ(length, g_capture.total);
      EXPECT_EQ(std::min(length, half), g_capture.headLength);
      const size_t dropped = length > 2 * half ? length - 2 * half : 0;
      EXPECT_EQ(dropped, g_capture.Dropped());
      const std::string want =
          dropped == 0 ? all : all.substr(0, half) + "\n" + all.substr(length - half);
      EXPECT_EQ(want, Ordered());
      // The tail's two pieces are the last bytes in their order.
      const char* pieces[2];
      uint32_t lengths2[2];
      g_capture.TailPieces(&pieces[0], &lengths2[0], &pieces[1], &lengths2[1]);
      const std::string tail = std::string(pieces[0], lengths2[0]) + std::string(pieces[1], lengths2[1]);
      EXPECT_EQ(length > half ? all.substr(half + dropped) : std::string(), tail);
    }
  }
}

}  // namespace
