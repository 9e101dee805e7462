// Text and number readers: containment without case, decimal and
// hexadecimal numbers. Pure functions over NUL-terminated ANSI texts.
#include "suitelib/text_readers.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int ContainsNoCase(const char* text, const char* pattern, LeadByteRule isLead) {
  if (text == nullptr || pattern == nullptr || *text == '\0' || *pattern == '\0') return 0;
  // Every character position is tried, so a partial match that breaks never
  // hides an occurrence beginning inside it ("aab" contains "ab").
  for (const char* start = text; *start != '\0'; start = NextCharacter(start, isLead)) {
    const char* t = start;
    const char* p = pattern;
    SkipSameCharactersNoCase(&t, &p, isLead);
    if (*p == '\0') return 1;
    if (*t == '\0') return 0;  // the rest of the text is shorter than the pattern
  }
  return 0;
}

std::int32_t ParseDecimal(const char* text) {
  if (text == nullptr) return 0;
  std::uint32_t value = 0;
  bool negative = false;
  const char* p = text;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  for (; IsDigit(*p); ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

const char* ScanDecimal(const char* text, std::int32_t* value) {
  std::uint32_t number = 0;
  bool negative = false;
  bool taken = false;
  const char* p = text;
  if (p != nullptr) {
    for (; *p != '\0'; ++p) {
      if (IsDigit(*p)) {
        number = number * 10u + static_cast<std::uint32_t>(*p - '0');
        taken = true;
      } else if (*p == '-' && !taken) {
        negative = true;
        taken = true;
      } else if (taken) {
        break;
      }
    }
  }
  if (negative) number = 0u - number;
  if (value != nullptr) *value = static_cast<std::int32_t>(number);
  return p;
}

std::uint32_t ParseHex(const char* text) {
  std::uint32_t value = 0;
  if (text == nullptr) return 0;
  for (const char* p = text;; ++p) {
    std::uint32_t digit;
    if (*p >= '0' && *p <= '9') {
      digit = static_cast<std::uint32_t>(*p - '0');
    } else if (*p >= 'a' && *p <= 'f') {
      digit = static_cast<std::uint32_t>(*p - 'a' + 10);
    } else if (*p >= 'A' && *p <= 'F') {
      digit = static_cast<std::uint32_t>(*p - 'A' + 10);
    } else {
      return value;
    }
    value = (value << 4) + digit;
  }
}
