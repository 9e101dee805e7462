// The test programs on a processor without the Pentium Pro's instructions
// (old_processor.cpp): their entry installs an unhandled-exception filter
// that carries those instructions out (old_processor_rules.h) before the C
// runtime's start-up, which holds some, runs (on NT already at the process's
// attach, before the runtime's TLS callbacks).
#pragma once

#include <windows.h>

namespace suite_test {

// The filter: an illegal instruction that it knows is carried out on the
// context, which then continues behind it; one that it does not know ends
// the process with EXCEPTION_ILLEGAL_INSTRUCTION after a line on stderr that
// names its bytes and address. Anything else goes to the filter that the
// program set (the C runtime's), if any.
LONG WINAPI OldProcessorFilter(EXCEPTION_POINTERS* exception);

// Whether the filter was installed at the process's attach, before the C
// runtime's TLS callbacks (NT runs them before the entry; 95 to ME do not).
bool OldProcessorFilterInstalledAtAttach();

// How many instructions the filter has carried out in this process.
LONG OldProcessorInstructionsCarriedOut();

// Writes "[ CARRIED OUT ] N instructions that this processor lacks" on
// stderr, when N is not 0.
void SayOldProcessorInstructionsCarriedOut();

}  // namespace suite_test
