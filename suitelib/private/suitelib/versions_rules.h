// Version texts formed from a file's fixed version numbers, and bounded
// text copies (no platform calls).
#pragma once

#include <cstddef>
#include <cstdint>

// Writes "%u.%02u.%02u.%04u" of the two 32-bit version words (high and low
// 16 bits of the most significant word, then of the least significant) into
// out, which holds size characters with the NUL. Gives false and writes
// nothing when the text would not fit.
bool FormatFixedVersion(char* out, std::size_t size, std::uint32_t mostSignificant, std::uint32_t leastSignificant);

// Copies text (at most length characters, up to its first NUL) into out,
// which holds size characters with the NUL. Gives false and writes nothing
// when it would not fit.
bool CopyTextBounded(char* out, std::size_t size, const char* text, std::size_t length);
