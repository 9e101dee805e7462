// What the tests of the test programs' instruction filter take as the
// processor's answer for FCOMI's OF, SF and AF. Every processor with FCOMI
// clears the three, as Intel's manual says, and so does the filter; qemu's
// user-mode emulator, which runs the tests' 32-bit programs on some
// machines, leaves them as they were. Where the processor under the tests
// does that, the manual's rule stands for those three flags; the other
// flags and the FPU state are compared as the processor leaves them.
#pragma once

#include <stdint.h>

namespace x87_flags {

constexpr uint32_t kOfSfAf = 0x890;

// Whether this processor's FCOMI leaves OF, SF and AF set (asked once).
inline bool FcomiKeepsOfSfAf() {
#if defined(__i386__)
  static const bool keeps = [] {
    uint32_t flags = 0;
    asm volatile(
        "pushfl\n\t"
        "orl $0x890, (%%esp)\n\t"
        "popfl\n\t"
        "fld1\n\t"
        "fld1\n\t"
        "fcomi %%st(1), %%st\n\t"
        "pushfl\n\t"
        "popl %0\n\t"
        "fstp %%st(0)\n\t"
        "fstp %%st(0)"
        : "=r"(flags)
        :
        : "cc", "memory");
    return (flags & kOfSfAf) != 0;
  }();
  return keeps;
#else
  // The native build runs on the processor itself.
  return false;
#endif
}

// Whether the bytes are of the FCOMI family (DB or DF, E8 to F7).
inline bool IsFcomiFamily(const uint8_t* bytes, uint32_t count) {
  uint32_t at = 0;
  while (at < count && (bytes[at] == 0x66 || bytes[at] == 0x2E || bytes[at] == 0x3E || bytes[at] == 0x26 ||
                        bytes[at] == 0x36 || bytes[at] == 0x64 || bytes[at] == 0x65)) {
    ++at;
  }
  return at + 1 < count && (bytes[at] == 0xDB || bytes[at] == 0xDF) && bytes[at + 1] >= 0xE8 && bytes[at + 1] <= 0xF7;
}

// The flags the processor left after the instruction, with OF, SF and AF
// as the manual has them where the processor keeps them.
inline uint32_t AsTheManualHasThem(const uint8_t* bytes, uint32_t count, uint32_t flags) {
  return IsFcomiFamily(bytes, count) && FcomiKeepsOfSfAf() ? flags & ~kOfSfAf : flags;
}

}  // namespace x87_flags
