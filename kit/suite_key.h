// The suite's own key, HKLM\Software\Haldrun, on a machine that is someone's:
// the runner starts only where it holds nothing, and after each test
// program removes what the program left below it, so that the machine ends
// as it was. The decisions are in suite_key_rules.h.
#pragma once

#include "suite_key_rules.h"
#include "text.h"

namespace kit {

// What the key is now. kHoldsData: it has a value or a subkey, or it is
// there and cannot be read.
SuiteKey SuiteKeyState();

// Counts what lies below the key and removes it; the key itself is kept when
// keepKey (it was there, empty, before the run), else removed too (what
// stays of it is counted in the result).
Leftover RemoveSuiteKeyContents(bool keepKey);

// Whose the data below the key look like.
enum class SuiteKeyData { kTests, kInstalled, kUnreadable };

// Lists the values below the key, one "  PATH: NAME = DATA" line each (at
// most a screenful): the tests' own when any of them matches the tests'
// data, else an installed suite's.
SuiteKeyData DescribeSuiteKeyData(Text& out);

}  // namespace kit
