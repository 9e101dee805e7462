// What the runner tells about the machine it runs on: the release (one of
// the kit's release names, as the manifest's rows use them), and the lines
// of the report's head.
#pragma once

#include "text.h"

namespace kit {

// win95, win98, winme, nt40, win2k or winxp; "other" for any other release
// (no row names it, so nothing runs there).
const char* ReleaseName();
// Whether the release is of the NT platform.
bool IsNtPlatform();
// Whether Wine runs the runner.
bool OnWine();

// The head's lines about the machine: release and build, service pack, ANSI
// code page, language, processor, Wine. Each line ends with CR LF.
void DescribeMachine(Text& out);

}  // namespace kit
