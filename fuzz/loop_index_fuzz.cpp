// The subkey names that a count loop forms ("prefix" + "%d" of the index):
// a name is accepted exactly when the loop could form it (prefix in any
// case), and the index given formats back to that name. The visit order keeps
// exactly the indices below the count, ascending and once each, however
// small the window that holds them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "fuzz_input.h"
#include "loop_index.h"

namespace {

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The index whose "%d" text is digits exactly (an optional minus, then
// digits), or none: parsed wide and formatted back.
bool FormsIndex(const std::string& digits, std::uint32_t* index) {
  if (digits.empty() || digits.size() > 11) return false;
  std::int64_t value = 0;
  std::size_t i = digits[0] == '-' ? 1 : 0;
  if (i == digits.size()) return false;
  for (; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    value = value * 10 + (digits[i] - '0');
  }
  if (digits[0] == '-') value = -value;
  if (value < INT32_MIN || value > INT32_MAX || std::to_string(value) != digits) return false;
  *index = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t mode = input.TakeByte();
  const std::uint32_t someIndex = input.TakeU32();
  const std::uint32_t count = input.TakeU32();
  const std::string prefix = (mode & 1) ? "task" : "Channel";

  // Any name: accepted only with the index that formats back to it.
  std::string nameText = input.TakeText(40);
  if (mode & 2) nameText = ((mode & 4) ? "TASK" : "cHaNnEl") + nameText;
  const std::vector<char> name = ExactText(nameText);
  std::uint32_t index = 0xbdbdbdbd;
  const bool accepted = translator::LoopIndexOfName(name.data(), prefix.c_str(), &index);
  if (accepted) {
    const std::string formed = std::to_string(static_cast<std::int32_t>(index));
    FUZZ_CHECK(nameText.size() == prefix.size() + formed.size());
    FUZZ_CHECK(SameIgnoringAsciiCase(nameText.substr(0, prefix.size()), prefix));
    FUZZ_CHECK(nameText.substr(prefix.size()) == formed);
  }
  // And every name the loop could form is accepted.
  std::uint32_t formedIndex = 0;
  const bool forms = nameText.size() > prefix.size() &&
                     SameIgnoringAsciiCase(nameText.substr(0, prefix.size()), prefix) &&
                     FormsIndex(nameText.substr(prefix.size()), &formedIndex);
  FUZZ_CHECK(accepted == forms);
  FUZZ_CHECK(!accepted || index == formedIndex);

  // A formed name is always accepted, with its own index.
  const std::vector<char> formed = ExactText(prefix + std::to_string(static_cast<std::int32_t>(someIndex)));
  std::uint32_t back = 0;
  FUZZ_CHECK(translator::LoopIndexOfName(formed.data(), prefix.c_str(), &back) && back == someIndex);

  // The visit order.
  std::vector<std::uint32_t> indices;
  while (input.remaining() >= 4 && indices.size() < 4096) indices.push_back(input.TakeU32() % (count | 1u) + (mode & 8 ? 0 : count / 2));
  std::set<std::uint32_t> want;
  for (std::uint32_t i : indices)
    if (i < count) want.insert(i);
  // Passes over the same names, a window of a few indices at a time (a
  // larger one for long lists, so that an input stays quick).
  const std::size_t capacity = std::max<std::size_t>(1 + (mode >> 4), indices.size() / 64);
  std::vector<std::uint32_t> slots(capacity);
  translator::LoopIndexWindow window;
  window.Reset(slots.data(), capacity, count);
  std::vector<std::uint32_t> visited;
  std::size_t passes = 0;
  do {
    window.BeginPass();
    for (std::uint32_t i : indices) window.Offer(i);
    window.EndPass();
    // Every pass that leaves indices out hands out at least one.
    FUZZ_CHECK(++passes <= want.size() + 1);
    std::uint32_t i = 0;
    while (window.Take(&i)) {
      visited.push_back(i);
      FUZZ_CHECK(window.ResumeIndex() == i + 1);
    }
  } while (window.MoreAfterWindow());
  FUZZ_CHECK(visited.size() == want.size());
  FUZZ_CHECK(std::equal(want.begin(), want.end(), visited.begin()));
  return 0;
}
