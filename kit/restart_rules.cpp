// The restart step's rules (no platform calls).
#include "restart_rules.h"

namespace kit {

namespace {

constexpr uint32_t kNoTime = 0xFFFFFFFFu;
// A tick count wraps after this many seconds.
constexpr uint32_t kTickSeconds = 4294967u;
// The clock counts whole seconds, the tick count milliseconds: a second of
// room either way.
constexpr uint32_t kSlackSeconds = 1;

bool LeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

uint32_t SecondsSince1980(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                          unsigned second) {
  static const unsigned kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  static const unsigned kDaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2115 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
      second > 59) {
    return kNoTime;
  }
  const bool leap = LeapYear(year);
  if (day > kDaysIn[month - 1] + (month == 2 && leap ? 1u : 0u)) return kNoTime;
  uint32_t days = 0;
  for (unsigned y = 1980; y < year; ++y) days += LeapYear(y) ? 366 : 365;
  days += kDaysBefore[month - 1] + (month > 2 && leap ? 1u : 0u) + (day - 1);
  return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

void FormatRunId(uint32_t startSeconds, uint32_t tell, char (&out)[kRunIdSize]) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (unsigned i = 0; i < 8; ++i) {
    out[i] = kDigits[(startSeconds >> (28 - 4 * i)) & 0xF];
    out[8 + i] = kDigits[(tell >> (28 - 4 * i)) & 0xF];
  }
  out[16] = '\0';
}

bool ParseRunId(const char* text, uint32_t& startSeconds) {
  uint32_t seconds = 0;
  for (unsigned i = 0; i < 16; ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;  // the NUL of a short text included
    }
    if (i < 8) seconds = (seconds << 4) | digit;
  }
  const char after = text[16];
  if (after != '\0' && after != ' ' && after != '\t' && after != ',') return false;
  startSeconds = seconds;
  return true;
}

Restarted RestartedSince(uint32_t startSeconds, uint32_t nowSeconds, uint32_t upMilliseconds) {
  if (startSeconds == kNoTime || nowSeconds == kNoTime || nowSeconds < startSeconds) return Restarted::kUnknown;
  const uint32_t passed = nowSeconds - startSeconds;
  if (passed >= kTickSeconds) return Restarted::kUnknown;
  const uint32_t up = upMilliseconds / 1000;
  if (up + kSlackSeconds < passed) return Restarted::kYes;
  return Restarted::kNo;
}

}  // namespace kit
