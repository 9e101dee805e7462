// Key names composed at and past their bound, and the time-stamp texts of
// any calendar fields (out-of-range ones included): the key name fits
// exactly when "path\subkey" is shorter than the buffer, and no text is ever
// written past its buffer (exact-size heap blocks).
#include <cstring>
#include <ctime>
#include <memory>

#include "fuzz_input.h"
#include "suitelib/registry_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::tm local{};
  local.tm_sec = static_cast<int>(input.TakeU32());
  local.tm_min = static_cast<int>(input.TakeU32());
  local.tm_hour = static_cast<int>(input.TakeU32());
  local.tm_mday = static_cast<int>(input.TakeU32());
  local.tm_mon = static_cast<int>(input.TakeU32());
  local.tm_year = static_cast<int>(input.TakeU32());
  local.tm_wday = static_cast<int>(input.TakeU32());
  const std::uint8_t choice = input.TakeByte();
  std::size_t keySize = input.TakeU32() % 40;
  if (choice & 1) keySize += kKeyNameSize - 20;
  const std::size_t dateSize = input.TakeByte() % 64;
  const std::string pathText = input.TakeText(kKeyNameSize + 20);
  const std::string subkeyText = input.TakeText(kKeyNameSize + 20);
  const std::vector<char> path = ExactText(pathText), subkey = ExactText(subkeyText);

  std::vector<char> key(keySize + 1, '\xbd');
  const char* subkeyArg = (choice & 2) ? nullptr : subkey.data();
  const char* pathArg = (choice & 4) ? nullptr : path.data();
  const bool composed = ComposeKeyName(key.data(), keySize, pathArg, subkeyArg);
  std::string want;
  if (pathArg != nullptr && !pathText.empty())
    want = (subkeyArg == nullptr || subkeyText.empty()) ? pathText : pathText + "\\" + subkeyText;
  FUZZ_CHECK(composed == (!want.empty() && want.size() < keySize));
  FUZZ_CHECK(key[keySize] == '\xbd');
  if (composed) FUZZ_CHECK(std::strcmp(key.data(), want.c_str()) == 0);
  else if (keySize > 0) FUZZ_CHECK(key[0] == '\0');

  const TimeText time = TimeTextOf(local);
  FUZZ_CHECK(std::memchr(time.text, 0, sizeof time.text) != nullptr);
  FUZZ_CHECK(std::strncmp(time.text, "Time : ", 7) == 0);

  std::vector<char> date(dateSize + 1, '\xbd');
  if (FormatDateText(date.data(), dateSize, local)) {
    FUZZ_CHECK(std::strlen(date.data()) < dateSize);
  } else {
    for (char c : date) FUZZ_CHECK(c == '\xbd');
  }
  return 0;
}
