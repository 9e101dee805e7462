// The text and number readers over arbitrary texts: containment without case
// against a plain search, the decimal and hexadecimal readers against 32-bit
// wrapping references, the list walker's progress and bounds, and the
// diagnostic message in its 100-byte buffer for any label.
#include <cstdio>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "suitelib/text_readers_internal.h"

namespace {

std::string Fold(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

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
  FUZZ_CHECK(ContainsNoCase(text.data(), pattern.data()) == (contains ? 1 : 0));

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
  FormatDebugValues(*reinterpret_cast<char(*)[kDebugMessageSize]>(message.get()), truth, a, b, c, label.data());
  char want[kDebugMessageSize];
  std::snprintf(want, sizeof want, "%s = %s : %d(%X) %d(%X) %d(%X)", label.data(), truth ? "TRUE" : "FALSE", a,
                static_cast<unsigned>(a), b, static_cast<unsigned>(b), c, static_cast<unsigned>(c));
  FUZZ_CHECK(std::memchr(message.get(), 0, kDebugMessageSize) != nullptr);
  FUZZ_CHECK(std::strcmp(message.get(), want) == 0);
  return 0;
}
