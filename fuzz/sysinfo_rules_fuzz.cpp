// The release and language tables and the service-pack text test over any
// value the system could report: every answer is a text of the tables (never
// null, never read past), and the service text is read only up to its NUL.
// The multiple-monitor test over any set of functions found: complete only
// when all seven are there.
#include <cstring>

#include "fuzz_input.h"
#include "suitelib/sysinfo_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint32_t platformId = input.TakeU32() % 5, major = input.TakeU32() % 8, minor = input.TakeU32();
  static const int kFamilies[] = {0, 95, 98};  // the probe's answers
  const int family = kFamilies[input.TakeU32() % 3];
  const std::uint16_t language = static_cast<std::uint16_t>(input.TakeU32());
  const int number = static_cast<int>(input.TakeU32());
  const std::uint8_t foundMask = input.TakeByte();
  const std::string serviceText = input.RestAsText();
  const std::vector<char> service = ExactText(serviceText);

  const ReleaseInfo release = ReleaseOf(platformId, major, family);
  FUZZ_CHECK(release.name != nullptr && release.detail != nullptr);
  FUZZ_CHECK(std::strlen(release.name) < 64 && std::strlen(release.detail) < 64);

  const char* name = LanguageNameOf(language);
  FUZZ_CHECK(name != nullptr && std::strlen(name) < 64);
  if (LanguageInTable(language) == 0) FUZZ_CHECK(name[0] == '\0');

  const int osr2 = IsOsr2Release(platformId, major, minor, service.data());
  FUZZ_CHECK(osr2 == 0 || osr2 == 1);
  if (osr2 == 1) FUZZ_CHECK(platformId == 1 && major == 4);
  FUZZ_CHECK(IsOsr2Release(platformId, major, minor, nullptr) == IsOsr2Release(platformId, major, minor, ""));

  const char* display = NumberedDisplayName(number);
  FUZZ_CHECK(display != nullptr && std::strncmp(display, "Display", 7) == 0);

  const CompatDisplayDevice device = CompatDisplayDeviceAt(static_cast<std::uint32_t>(number));
  FUZZ_CHECK(device.found == (number == 0));
  if (device.found) FUZZ_CHECK(device.name != nullptr && device.description != nullptr);

  // Bit i of the mask: function i was found (any address will do).
  static const char kSomeFunction = 0;
  const void* found[kMultiMonitorFunctionCount];
  for (std::size_t i = 0; i < kMultiMonitorFunctionCount; ++i) found[i] = (foundMask >> i) & 1 ? &kSomeFunction : nullptr;
  FUZZ_CHECK(MultiMonitorComplete(found) == ((foundMask & 0x7F) == 0x7F));
  return 0;
}
