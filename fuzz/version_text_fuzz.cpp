// Version texts from arbitrary fixed version numbers, and bounded copies of
// arbitrary version strings (raw bytes, NULs anywhere) into buffers of every
// size: the result fits or the buffer is left untouched.
#include <cstdio>
#include <cstring>

#include "fuzz_input.h"
#include "suitelib/versions_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint32_t ms = input.TakeU32(), ls = input.TakeU32();
  const std::size_t formatSize = input.TakeByte() % 40;
  const std::size_t copySize = input.TakeU32() % 300;
  const std::vector<std::uint8_t> raw = input.TakeBytes(600);
  const std::size_t copyLength = raw.empty() ? 0 : input.TakeU32() % (raw.size() + 1);

  char want[64];
  const int wantLength = std::snprintf(want, sizeof want, "%u.%02u.%02u.%04u", unsigned(ms >> 16),
                                       unsigned(ms & 0xFFFFu), unsigned(ls >> 16), unsigned(ls & 0xFFFFu));
  std::vector<char> out(formatSize + 1, '\xbd');
  const bool formatted = FormatFixedVersion(out.data(), formatSize, ms, ls);
  FUZZ_CHECK(formatted == (static_cast<std::size_t>(wantLength) < formatSize));
  FUZZ_CHECK(out[formatSize] == '\xbd');
  if (formatted) {
    FUZZ_CHECK(std::strcmp(out.data(), want) == 0);
  } else {
    for (std::size_t i = 0; i < formatSize; ++i) FUZZ_CHECK(out[i] == '\xbd');
  }

  // The source is an exact-size heap block: reading past copyLength is seen.
  std::vector<char> text(raw.begin(), raw.end());
  std::vector<char> copy(copySize + 1, '\xbd');
  const char* source = text.empty() ? "" : text.data();
  const bool copied = CopyTextBounded(copy.data(), copySize, source, copyLength);
  std::size_t expected = 0;
  while (expected < copyLength && source[expected] != '\0') ++expected;
  FUZZ_CHECK(copied == (expected < copySize));
  FUZZ_CHECK(copy[copySize] == '\xbd');
  if (copied) {
    FUZZ_CHECK(std::memcmp(copy.data(), source, expected) == 0 && copy[expected] == '\0');
  } else {
    for (std::size_t i = 0; i < copySize; ++i) FUZZ_CHECK(copy[i] == '\xbd');
  }
  return 0;
}
