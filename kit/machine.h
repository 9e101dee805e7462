// What the runner tells about the machine it runs on: the release (one of
// the kit's release names, as the manifest's rows use them), and the lines
// of the report's head.
#pragma once

#include "release_rules.h"
#include "text.h"

namespace kit {

// The version query's answer, described (release_rules.h): its release is
// null on a Windows that is none of the kit's six.
void ThisRelease(ReleaseText& out);

// Whether the release is of the NT platform.
bool IsNtPlatform();
// Whether Wine runs the runner.
bool OnWine();

// The head's lines about the machine: release and build, service pack, the
// computer's name, whether the user is an administrator (NT), the Windows,
// system and temporary folders, the time zone, ANSI code page, language,
// processor, Wine. Each line ends with CR LF.
void DescribeMachine(Text& out);

// The version query's numbers, as a refusal names them: "version 5.2,
// build 3790, platform 2 (NT)".
void DescribeVersion(Text& out);

}  // namespace kit
