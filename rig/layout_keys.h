// Where the recorder and the FM radio keep their data below
// HKEY_LOCAL_MACHINE, written out independently of the program so that the
// tests, the dump tool and the benchmark check it rather than share it.
#pragma once

#define LAYOUT_SUITE "Software\\Haldrun"
#define LAYOUT_VIDEO LAYOUT_SUITE "\\Video"

namespace layout {

constexpr const char* kSuite = LAYOUT_SUITE;
constexpr const char* kVideo = LAYOUT_VIDEO;
constexpr const char* kWarden = LAYOUT_VIDEO "\\ZKWarden";
constexpr const char* kTasks = LAYOUT_VIDEO "\\ZKWarden\\TaskToDo";
constexpr const char* kCodec = LAYOUT_VIDEO "\\ZKFM\\Codec";
constexpr const char* kProfile = LAYOUT_VIDEO "\\ZKTV\\ProfileName";
constexpr const char* kChannel = LAYOUT_VIDEO "\\ZKFM\\Channel";
constexpr const char* kData = LAYOUT_VIDEO "\\ZKFM\\Channel\\Data";

}  // namespace layout
