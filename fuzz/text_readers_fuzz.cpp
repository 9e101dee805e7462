// The text and number readers over arbitrary texts: containment without case
// against a plain search, the decimal and hexadecimal readers against 32-bit
// wrapping references, the list walker's progress and bounds, and the
// diagnostic message in its 100-byte buffer for any label; containment and
// the message's cut again in a double-byte code page, against references
// that split the texts into characters first; and the tooltip's hide delay
// for any double-click time.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "suitelib/window_helpers_rules.h"

namespace {

std::string Fold(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The lead bytes of code page 932.
bool LeadByte932(unsigned char value) { return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC); }

// A text's characters in code page 932 (a lead byte at the end stands
// alone), single-byte ones folded.
std::vector<std::string> FoldedCharacters(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = LeadByte932(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    out.push_back(n == 1 ? Fold(s.substr(i, 1)) : s.substr(i, 2));
    i += n;
  }
  return out;
}

bool ContainsByCharacter(const std::string& text, const std::string& pattern) {
  if (text.empty() || pattern.empty()) return false;
  const std::vector<std::string> t = FoldedCharacters(text), p = FoldedCharacters(pattern);
  return std::search(t.begin(), t.end(), p.begin(), p.end()) != t.end();
}

// The label's first characters that fit 99 bytes.
std::string WholeLabel(const std::string& label) {
  std::string out;
  for (const std::string& c : FoldedCharacters(label)) {
    if (out.size() + c.size() > 99) break;
    out += c;
  }
  return label.substr(0, out.size());
}

std::uint32_t DecimalReference(const std::string& s) {
  std::size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) i = 1;
  std::uint32_t v = 0;
  for (; i < s.size() && Digit(s[i]); ++i) v = v * 10u + static_cast<std::uint32_t>(s[i] - '0');
  return negative ? 0u - v : v;
}

std::uint32_t HexReference(const std::string& s) {
  std::uint32_t v = 0;
  for (char c : s) {
    std::uint32_t d;
    if (Digit(c)) d = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
    else break;
    v = (v << 4) | d;
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::int32_t a = static_cast<std::int32_t>(input.TakeU32()), b = static_cast<std::int32_t>(input.TakeU32()),
                     c = static_cast<std::int32_t>(input.TakeU32());
  const int truth = input.TakeByte() & 1;
  const std::string patternText = input.TakeText(64);
  const std::string labelText = input.TakeText(300);
  const std::string textText = input.RestAsText();
  const std::vector<char> text = ExactText(textText), pattern = ExactText(patternText), label = ExactText(labelText);

  const bool contains = !textText.empty() && !patternText.empty() &&
                        Fold(textText).find(Fold(patternText)) != std::string::npos;
  FUZZ_CHECK(ContainsNoCase(text.data(), pattern.data(), NoLeadBytes) == (contains ? 1 : 0));
  FUZZ_CHECK(ContainsNoCase(text.data(), pattern.data(), LeadByte932) ==
             (ContainsByCharacter(textText, patternText) ? 1 : 0));

  // Fifteen double-click times, the product cut to 16 bits.
  const std::uint32_t doubleClick = static_cast<std::uint32_t>(a);
  FUZZ_CHECK(TooltipHideDelay(doubleClick) == (static_cast<std::uint64_t>(doubleClick) * 15u) % 65536u);

  FUZZ_CHECK(static_cast<std::uint32_t>(ParseDecimal(text.data())) == DecimalReference(textText));
  FUZZ_CHECK(ParseHex(text.data()) == HexReference(textText));

  // Walking a list: every call moves on and stays within the text.
  const char* p = text.data();
  const char* end = text.data() + textText.size();
  for (std::size_t calls = 0; *p != '\0'; ++calls) {
    FUZZ_CHECK(calls <= textText.size());
    std::int32_t value = 0;
    const char* next = ScanDecimal(p, &value);
    FUZZ_CHECK(next > p && next <= end);
    p = next;
  }

  // An exact 100-byte heap block: any write past it is caught.
  std::unique_ptr<char[]> message(new char[kDebugMessageSize]);
  FormatDebugValues(*reinterpret_cast<char(*)[kDebugMessageSize]>(message.get()), truth, a, b, c, label.data(),
                    NoLeadBytes);
  char want[kDebugMessageSize];
  std::snprintf(want, sizeof want, "%s = %s : %d(%X) %d(%X) %d(%X)", label.data(), truth ? "TRUE" : "FALSE", a,
                static_cast<unsigned>(a), b, static_cast<unsigned>(b), c, static_cast<unsigned>(c));
  FUZZ_CHECK(std::memchr(message.get(), 0, kDebugMessageSize) != nullptr);
  FUZZ_CHECK(std::strcmp(message.get(), want) == 0);

  FormatDebugValues(*reinterpret_cast<char(*)[kDebugMessageSize]>(message.get()), truth, a, b, c, label.data(),
                    LeadByte932);
  std::snprintf(want, sizeof want, "%s = %s : %d(%X) %d(%X) %d(%X)", WholeLabel(labelText).c_str(),
                truth ? "TRUE" : "FALSE", a, static_cast<unsigned>(a), b, static_cast<unsigned>(b), c,
                static_cast<unsigned>(c));
  FUZZ_CHECK(std::strcmp(message.get(), want) == 0);
  return 0;
}
