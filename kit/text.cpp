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

}  // namespace kit
