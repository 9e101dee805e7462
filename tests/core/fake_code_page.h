// A stand-in double-byte code page for the platform-free tests: the lead
// bytes of code page 932 (0x81-0x9F, 0xE0-0xFC). Any second byte is taken,
// 0x5C (the backslash) and the letters included, as in the real code pages.
#pragma once

inline bool FakeLeadByte(unsigned char value) { return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC); }
