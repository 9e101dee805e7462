// The file-name rule over arbitrary program file texts from the process list,
// in a single-byte and in a double-byte code page: the name is the text's
// tail after its last backslash character, starts on a character boundary,
// holds no backslash character and never reaches past the text's end.
#include <cstring>

#include "fuzz_input.h"
#include "shell_name.h"

namespace {

// The lead bytes of code page 932.
bool LeadByte932(unsigned char value) { return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC); }

void Check(const char* begin, const char* end, LeadByteRule isLead) {
  const char* name = ShellFileNameOf(begin, isLead);
  FUZZ_CHECK(name >= begin && name <= end);
  // Walked by character from the text's start, the walk meets the name's
  // start, right after a backslash character.
  const char* p = begin;
  const char* previous = nullptr;
  while (p < name) {
    previous = p;
    p = NextCharacter(p, isLead);
  }
  FUZZ_CHECK(p == name);
  FUZZ_CHECK(name == begin || (*previous == '\\' && previous + 1 == name));
  for (const char* q = name; *q != '\0'; q = NextCharacter(q, isLead)) FUZZ_CHECK(*q != '\\');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::vector<char> text = ExactText(input.RestAsText());
  const char* begin = text.data();
  const char* end = begin + text.size() - 1;  // the NUL

  Check(begin, end, NoLeadBytes);
  Check(begin, end, LeadByte932);
  return 0;
}
