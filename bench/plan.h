// The benchmark's old layout of n tasks and n channels, shared by the layout
// writer and the floor program so both name the same values.
#pragma once

#include <windows.h>

namespace bench {

// Channel i's frequency: 1000 distinct frequencies, repeated after that.
inline DWORD ChannelFrequency(DWORD i) { return 8750 + (i % 1000) * 2; }

}  // namespace bench
