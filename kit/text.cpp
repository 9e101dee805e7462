// The runner's bounded texts.
#include "text.h"

#include <stdarg.h>

namespace kit {

Text& Text::Add(const char* text, DWORD count) {
  DWORD room = size_ - 1 - length_;
  if (count > room) count = room;
  for (DWORD i = 0; i < count; ++i) data_[length_ + i] = text[i];
  length_ += count;
  data_[length_] = '\0';
  return *this;
}

Text& Text::Number(DWORD value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char out[12];
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return Add(out, static_cast<DWORD>(n));
}

Text& Text::Format(const char* format, ...) {
  // wvsprintfA writes at most 1024 characters with the NUL.
  char line[1025];
  va_list arguments;
  va_start(arguments, format);
  const int written = wvsprintfA(line, format, arguments);
  va_end(arguments);
  if (written > 0) Add(line, static_cast<DWORD>(written));
  return *this;
}

bool SameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a;
    char y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

}  // namespace kit
