// Text and number readers shared by the suite's programs: a case-insensitive
// containment test and decimal and hexadecimal readers. No platform calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "suitelib/ansi_text.h"

// 1 when pattern occurs anywhere in text, comparing A to Z without regard to
// case (every other byte exactly); 0 for an empty text or an empty pattern.
// Both texts are walked by character of the ANSI code page (unless isLead
// names another): a match starts only on a character, and the second byte
// of a two-byte character is never folded as a letter.
int ContainsNoCase(const char* text, const char* pattern, LeadByteRule isLead = AnsiLeadByte);

// The number at the start of text: an optional leading minus sign, then
// decimal digits; the first other character ends it. Wraps in 32 bits.
std::int32_t ParseDecimal(const char* text);

// Skips to the next number in text, reads it into *value and gives the
// position where reading stopped (a separator or the terminating NUL), so
// that repeated calls walk a list such as "12,-5 34". Wraps in 32 bits.
const char* ScanDecimal(const char* text, std::int32_t* value);

// The hexadecimal digits at the start of text (no sign, no 0x); digits beyond
// eight push the high ones out.
std::uint32_t ParseHex(const char* text);
