// The texts behind two of the window helpers: the diagnostic message and
// the tooltip's hide delay (no platform calls).
#pragma once

#include <cstddef>
#include <cstdint>

#include "suitelib/text_readers.h"

// Size of the diagnostic message text, including its NUL.
constexpr std::size_t kDebugMessageSize = 100;

// The diagnostic message "label = TRUE : a(A) b(B) c(C)", each value as
// signed decimal and upper-case hexadecimal, cut to 99 bytes; a label that
// reaches the cut loses its last character rather than half of it.
void FormatDebugValues(char (&message)[kDebugMessageSize], int truth, std::int32_t a, std::int32_t b,
                       std::int32_t c, const char* label, LeadByteRule isLead = AnsiLeadByte);

// The tooltip's automatic-hide delay for a double-click time: 15 times it,
// low 16 bits kept.
std::uint16_t TooltipHideDelay(std::uint32_t doubleClickMs);
