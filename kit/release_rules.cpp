// The release's title and service pack. 95 and 98 name their editions by a
// letter where NT names its service pack: " A " is 98 Second Edition, " B"
// and " C" the OEM Service Releases 2 and 2.5 of 95.
#include "release_rules.h"

namespace kit {

namespace {

// The text between blanks at either end: [*first, *first + length).
uint32_t Trimmed(const char* text, const char** first) {
  while (*text == ' ') ++text;
  uint32_t n = 0;
  while (text[n] != '\0') ++n;
  while (n > 0 && text[n - 1] == ' ') --n;
  *first = text;
  return n;
}

}  // namespace

void DescribeRelease(const VersionAnswer& answer, ReleaseText& out) {
  out.release = releases::Find(answer.platform, answer.major, answer.minor);
  out.build = releases::BuildNumber(answer.build);
  out.title = out.release ? out.release->title : "not one of the kit's releases";
  const char* extra = "";
  const uint32_t length = Trimmed(answer.extra ? answer.extra : "", &extra);
  uint32_t n = 0;
  if (answer.platform == releases::kPlatformWindows) {
    const char letter = length == 1 ? extra[0] : '\0';
    if (out.release && out.release->minor == 10 && letter == 'A') {
      out.title = "Windows 98 Second Edition";
    } else if (out.release && out.release->minor == 0 && (letter == 'B' || letter == 'C')) {
      out.title = letter == 'B' ? "Windows 95 OEM Service Release 2" : "Windows 95 OEM Service Release 2.5";
    }
  } else {
    for (; n < length && n + 1 < sizeof out.servicePack; ++n) out.servicePack[n] = extra[n];
  }
  if (n == 0) {
    const char none[] = "none";
    for (; none[n] != '\0'; ++n) out.servicePack[n] = none[n];
  }
  out.servicePack[n] = '\0';
}

}  // namespace kit
