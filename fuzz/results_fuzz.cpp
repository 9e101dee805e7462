// What the runner reads from a program's output, over any bytes kept the
// way the runner keeps them (the first and the last 16 KB): the counts
// stay within the lines there are, and the reason is a bounded text.
#include <cstring>

#include "capture.h"
#include "fuzz_input.h"
#include "results.h"

namespace {

kit::Capture g_capture;
char g_ordered[2 * kit::kCaptureHalf + 1];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  // The pipe hands the output over in pieces of any size; a piece of the
  // input is given again and again to reach past the kept halves.
  const uint32_t repeats = input.TakeByte() % 8;
  const std::vector<std::uint8_t> piece = input.TakeBytes(4096);
  g_capture.Clear();
  for (uint32_t r = 0; r <= repeats * 8; ++r) {
    g_capture.Take(reinterpret_cast<const char*>(piece.data()), static_cast<uint32_t>(piece.size()));
  }
  const std::vector<std::uint8_t> rest = input.TakeBytes(input.remaining());
  g_capture.Take(reinterpret_cast<const char*>(rest.data()), static_cast<uint32_t>(rest.size()));

  const uint32_t length = g_capture.Ordered(g_ordered);
  FUZZ_CHECK(length <= 2 * kit::kCaptureHalf + 1);
  FUZZ_CHECK(length == g_capture.total - g_capture.Dropped() + (g_capture.Dropped() > 0 ? 1 : 0));
  kit::TestCounts counts;
  kit::CountTests(g_ordered, length, counts);
  uint32_t lines = 1;
  for (uint32_t i = 0; i < length; ++i) lines += g_ordered[i] == '\n';
  FUZZ_CHECK(counts.checks + counts.skips <= lines);
  FUZZ_CHECK(std::memchr(counts.reason, '\0', sizeof counts.reason) != nullptr);
  FUZZ_CHECK(!counts.NoTestRan() || counts.summary || counts.skips > 0);
  return 0;
}
