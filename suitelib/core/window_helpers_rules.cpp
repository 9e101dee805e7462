// The diagnostic message and the tooltip's hide delay of the window
// helpers, kept free of platform calls.
#include "suitelib/window_helpers_rules.h"

#include "suitelib/shared_format.h"

void FormatDebugValues(char (&message)[kDebugMessageSize], int truth, std::int32_t a, std::int32_t b,
                       std::int32_t c, const char* label, LeadByteRule isLead) {
  // The formatter never writes past the buffer and always ends it with a
  // NUL, so a longer message is cut at 99 bytes. Only the label can hold
  // two-byte characters: it is given as its whole characters within those
  // 99 bytes, and the rest of the message is single-byte text.
  if (label == nullptr) label = "";
  const int labelLength = static_cast<int>(WholeCharacterLength(label, kDebugMessageSize - 1, isLead));
  FormatBounded(message, sizeof message, "%.*s = %s : %d(%X) %d(%X) %d(%X)", labelLength, label,
                truth != 0 ? "TRUE" : "FALSE", static_cast<int>(a), static_cast<unsigned>(a), static_cast<int>(b),
                static_cast<unsigned>(b), static_cast<int>(c), static_cast<unsigned>(c));
}

std::uint16_t TooltipHideDelay(std::uint32_t doubleClickMs) {
  return static_cast<std::uint16_t>((doubleClickMs * 15u) & 0xFFFFu);
}
