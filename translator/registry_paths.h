// Where the recorder and the FM radio keep their data, below
// HKEY_LOCAL_MACHINE.
#pragma once

constexpr char kWardenKey[] = "Software\\Haldrun\\Video\\ZKWarden";
constexpr char kTasksKey[] = "Software\\Haldrun\\Video\\ZKWarden\\TaskToDo";
constexpr char kCodecKey[] = "Software\\Haldrun\\Video\\ZKFM\\Codec";
constexpr char kProfileKey[] = "Software\\Haldrun\\Video\\ZKTV\\ProfileName";
constexpr char kChannelKey[] = "Software\\Haldrun\\Video\\ZKFM\\Channel";
constexpr char kDataName[] = "Data";
constexpr char kDataKey[] = "Software\\Haldrun\\Video\\ZKFM\\Channel\\Data";
