// The version text formed from fixed version numbers, and the bounded copy
// of a version string into a caller's buffer.
#include "suitelib/versions_rules.h"

#include <cstring>

#include "suitelib/shared_format.h"

bool FormatFixedVersion(char* out, std::size_t size, std::uint32_t mostSignificant, std::uint32_t leastSignificant) {
  char text[48];  // four 16-bit numbers need at most 23 characters
  const int length = FormatBounded(text, sizeof text, "%u.%02u.%02u.%04u", unsigned(mostSignificant >> 16),
                                   unsigned(mostSignificant & 0xFFFFu), unsigned(leastSignificant >> 16),
                                   unsigned(leastSignificant & 0xFFFFu));
  if (length < 0 || static_cast<std::size_t>(length) >= size) return false;
  std::memcpy(out, text, static_cast<std::size_t>(length) + 1);
  return true;
}

bool CopyTextBounded(char* out, std::size_t size, const char* text, std::size_t length) {
  const void* end = std::memchr(text, '\0', length);
  if (end) length = static_cast<std::size_t>(static_cast<const char*>(end) - text);
  if (length >= size) return false;
  std::memcpy(out, text, length);
  out[length] = '\0';
  return true;
}
