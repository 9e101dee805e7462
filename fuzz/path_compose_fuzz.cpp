// Path composition in fixed buffers at and past their bounds: the joined
// text fits exactly when its length is below the buffer size, and nothing is
// ever written past the buffer (an exact-size heap block, so ASan sees it).
#include <cstring>

#include "fuzz_input.h"
#include "suitelib/shared_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  // Sizes around the library's two buffer sizes, and small ones.
  const std::uint8_t sizeChoice = input.TakeByte();
  std::size_t bufferSize = input.TakeU32() % 40;
  if (sizeChoice % 4 == 1) bufferSize += SHORT_PATH_SIZE - 20;
  if (sizeChoice % 4 == 2) bufferSize += LONG_PATH_SIZE - 20;
  std::string parts[4];
  for (std::string& part : parts) part = input.TakeText(LONG_PATH_SIZE + 40);

  std::vector<char> buffer(bufferSize + 1, '\xbd');  // one guard byte after the buffer
  const std::vector<char> a = ExactText(parts[0]), b = ExactText(parts[1]), c = ExactText(parts[2]),
                          d = ExactText(parts[3]);
  char* out = buffer.data();
  const bool joined = JoinTexts(out, bufferSize, a.data(), b.data(), c.data(), d.data());

  const std::string whole = parts[0] + parts[1] + parts[2] + parts[3];
  FUZZ_CHECK(joined == (whole.size() < bufferSize));
  FUZZ_CHECK(buffer[bufferSize] == '\xbd');
  if (joined) {
    FUZZ_CHECK(std::memcmp(out, whole.c_str(), whole.size() + 1) == 0);
  } else if (bufferSize > 0) {
    FUZZ_CHECK(out[0] == '\0');
  } else {
    FUZZ_CHECK(buffer[0] == '\xbd');
  }

  // Exactly the folder codes have a text, each between backslashes.
  const char* codeText = PathCodeText(sizeChoice);
  FUZZ_CHECK((codeText != nullptr) == (sizeChoice >= SystemDir && sizeChoice <= TemberLibraryDir));
  if (codeText != nullptr) {
    const std::size_t length = std::strlen(codeText);
    FUZZ_CHECK(length >= 1 && codeText[0] == '\\' && codeText[length - 1] == '\\');
  }
  return 0;
}
