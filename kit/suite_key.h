// The suite's own key, HKLM\Software\Haldrun, on a machine that is someone's:
// the runner starts only where it holds nothing, and after each test
// program removes what the program left below it, so that the machine ends
// as it was.
#pragma once

#include "text.h"

namespace kit {

enum class SuiteKey { kAbsent, kEmpty, kHoldsData };

// What the key is now. kHoldsData: it has a value or a subkey.
SuiteKey SuiteKeyState();

// What a program left below the key: values (anywhere below it) and keys.
struct Leftover {
  DWORD values;
  DWORD keys;
};

// Counts what lies below the key and removes it; the key itself is kept when
// keepKey (it was there, empty, before the run), else removed too. A key
// that cannot be removed is named in trouble.
Leftover RemoveSuiteKeyContents(bool keepKey, Text& trouble);

}  // namespace kit
