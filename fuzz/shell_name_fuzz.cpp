// The file-name rule over arbitrary program file texts from the process list:
// the name is the text's tail after its last backslash, never past its end.
#include <cstring>

#include "fuzz_input.h"
#include "shell_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::vector<char> text = ExactText(input.RestAsText());
  const char* begin = text.data();
  const char* end = begin + text.size() - 1;  // the NUL

  const char* name = ShellFileNameOf(begin);
  FUZZ_CHECK(name >= begin && name <= end);
  FUZZ_CHECK(std::strchr(name, '\\') == nullptr);
  FUZZ_CHECK(name == begin || name[-1] == '\\');
  return 0;
}
