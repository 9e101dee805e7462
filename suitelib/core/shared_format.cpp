// Bounded formatting on the C runtime's own formatter.
#include "suitelib/shared_format.h"

#include <cstdarg>
#include <cstdio>

int FormatBounded(char* out, std::size_t size, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
#if defined(_WIN32)
  // _vsnprintf gives -1 when the text does not fit and leaves out without a
  // NUL when it fills it exactly or is cut.
  const int length = _vsnprintf(out, size, format, arguments);
#else
  const int length = std::vsnprintf(out, size, format, arguments);
#endif
  va_end(arguments);
  if (length < 0 || static_cast<std::size_t>(length) >= size) {
    out[size - 1] = '\0';
    return -1;
  }
  return length;
}
