// Bounded formatting for the library's texts (no platform calls).
#pragma once

#include <cstddef>

// Formats as snprintf does into out, which holds size characters with the
// NUL (size above 0): nothing is written beyond out[size - 1] and the text
// always ends with a NUL, cut when it does not fit. Gives the length of the
// text written, or -1 when it was cut.
//
// On Windows this is the C runtime's own _vsnprintf, not mingw-w64's C99
// printf, whose locale look-ups import functions (GetModuleHandleW) that
// Windows 95 lacks; a program that links the library would not load there.
// Only the conversions both share are used: %s, %d, %u, %ld, %X, widths,
// precisions and zero padding.
int FormatBounded(char* out, std::size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
