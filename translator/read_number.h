// A number read from a value of the old layout: whether it was there, and
// its value. The key handle reads it; the record rules take it.
#pragma once

#include <cstdint>

namespace translator {

struct ReadNumber {
  bool present;
  uint32_t value;
};

}  // namespace translator
