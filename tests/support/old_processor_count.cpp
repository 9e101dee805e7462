// In every test program: at exit, the line that says how many
// instructions its filter carried out for the processor (old_processor.h),
// which the kit's runner puts into its report. Nothing where the processor
// had them all.
#include "old_processor.h"

namespace {

struct CountAtExit {
  ~CountAtExit() { suite_test::SayOldProcessorInstructionsCarriedOut(); }
} g_countAtExit;

}  // namespace
