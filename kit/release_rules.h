// What the report's head says of the release, from the version query's
// answer: the kit's release (or none), its title, the build number and the
// service pack. Platform-free, for the native tests.
#pragma once

#include <stdint.h>

#include "releases.h"

namespace kit {

struct VersionAnswer {
  uint32_t platform, major, minor, build;
  // szCSDVersion: on NT the service pack, on 95 and 98 the edition's letter.
  const char* extra;
};

struct ReleaseText {
  // Null when the answer is none of the six releases.
  const releases::Release* release;
  const char* title;
  uint32_t build;
  // The service pack, blanks at either end left out; "none" when there is
  // none (95, 98 and ME have none: their letter is part of the title).
  char servicePack[128];
};

void DescribeRelease(const VersionAnswer& answer, ReleaseText& out);

}  // namespace kit
