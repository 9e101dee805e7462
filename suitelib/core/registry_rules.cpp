// Key-name composition and the time-stamp texts of the registry helpers.
#include "suitelib/registry_rules.h"

#include <cstring>

#include "suitelib/shared_format.h"
#include "suitelib/shared_paths.h"

bool ComposeKeyName(char* out, std::size_t size, const char* path, const char* subkey) {
  if (size > 0) out[0] = '\0';
  if (!path || !*path) return false;
  if (!subkey || !*subkey) return JoinTexts(out, size, path, "");
  return JoinTexts(out, size, path, "\\", subkey);
}

namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A name from a table, or "???" for a field out of its range.
const char* NameOf(const char* const* names, int count, int index) {
  return index >= 0 && index < count ? names[index] : "???";
}

// field + offset for the calendar fields that count from 1900 or 0; summed
// unsigned, so a field near INT_MAX wraps instead of overflowing.
long Shifted(int field, unsigned long offset) {
  return static_cast<long>(static_cast<unsigned long>(field) + offset);
}

}  // namespace

TimeText TimeTextOf(const std::tm& local) {
  TimeText result;
  FormatBounded(result.text, sizeof result.text, "Time : %s %s %02d %02d:%02d:%02d %ld\n",
                NameOf(kDayNames, 7, local.tm_wday), NameOf(kMonthNames, 12, local.tm_mon), local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec, Shifted(local.tm_year, 1900));
  return result;
}

bool FormatDateText(char* out, std::size_t size, const std::tm& local) {
  char text[96];
  const int length = FormatBounded(text, sizeof text, "%2.2ld : %2.2ld : %2.2ld  ( %2.2ld.%2.2ld.%4.4ld )",
                                   long(local.tm_hour), long(local.tm_min), long(local.tm_sec), Shifted(local.tm_mon, 1),
                                   long(local.tm_mday), Shifted(local.tm_year, 1900));
  if (length < 0 || static_cast<std::size_t>(length) >= size) return false;
  std::memcpy(out, text, static_cast<std::size_t>(length) + 1);
  return true;
}
