// Where the recorder and the FM radio keep their data, below
// HKEY_LOCAL_MACHINE.
#pragma once

#define REGMIGRATE_WARDEN_KEY "Software\\Haldrun\\Video\\ZKWarden"
#define REGMIGRATE_TASKS_KEY REGMIGRATE_WARDEN_KEY "\\TaskToDo"
#define REGMIGRATE_CODEC_KEY "Software\\Haldrun\\Video\\ZKFM\\Codec"
#define REGMIGRATE_PROFILE_KEY "Software\\Haldrun\\Video\\ZKTV\\ProfileName"
#define REGMIGRATE_CHANNEL_KEY "Software\\Haldrun\\Video\\ZKFM\\Channel"
#define REGMIGRATE_DATA_KEY REGMIGRATE_CHANNEL_KEY "\\Data"
