// The decisions of the suite key's guard, over a registry seen through
// KeyTree so that the native tests give it keys that cannot be opened, read
// or removed: what counts as left behind, how a tree is emptied without
// looping, what the key's state is, and whether data found there looks like
// the tests' own. Platform-free.
#pragma once

#include <stdint.h>

namespace kit {

// The registry calls the guard makes. A key is an opaque value; null is
// none.
class KeyTree {
 public:
  using Key = void*;
  // The counts of subkeys and values; false when the key cannot be read.
  virtual bool Counts(Key key, uint32_t* subkeys, uint32_t* values) = 0;
  // The name of the subkey or value at index; false when there is none (or
  // it cannot be read).
  virtual bool SubkeyName(Key key, uint32_t index, char* name, uint32_t size) = 0;
  virtual bool ValueName(Key key, uint32_t index, char* name, uint32_t size) = 0;
  // The subkey opened for removal, or null.
  virtual Key Open(Key parent, const char* name) = 0;
  virtual void Close(Key key) = 0;
  // Removes a subkey without subkeys, or a value; false when it stays.
  virtual bool DeleteSubkey(Key parent, const char* name) = 0;
  virtual bool DeleteValue(Key key, const char* name) = 0;

 protected:
  ~KeyTree() = default;
};

// Deeper than any key a test makes; a bound on the recursion.
constexpr int kMaxKeyDepth = 32;
// A bound on the steps of one key's walk: a key that is removed and still
// listed is given up, never walked again and again.
constexpr uint32_t kMaxKeySteps = 4096;

// What a program left below the suite's key, and what of it stayed.
struct Leftover {
  // Found below the key: values (anywhere), and keys (empty ones too).
  uint32_t values, keys;
  // Keys and values that could not be removed, keys that could not be
  // opened or read, and walks given up: each stays on the machine.
  uint32_t stayed;
  // The first of those by path (below the suite's key), for the report.
  char firstStayed[200];
};

// Whether anything was found or stayed: each fails the program.
inline bool LeftSomething(const Leftover& left) { return left.values + left.keys + left.stayed > 0; }

// Removes everything below key (its values and subkeys), counting it in left.
void EmptyKey(KeyTree& tree, KeyTree::Key key, Leftover& left);

enum class SuiteKey { kAbsent, kEmpty, kHoldsData };

// The key's state from its opening (opened, or notFound when the key is
// not there; any other failure means it is there and cannot be read) and its
// counts (counted false: they could not be read): only a key read as empty
// is empty.
SuiteKey SuiteKeyStateFrom(bool opened, bool notFound, bool counted, uint32_t subkeys, uint32_t values);

// Whether a value found below the suite's key looks like the tests' own:
// its path (below the suite's key), name and text (null when not a text)
// match data that the tests or the example write.
bool LooksLikeTestData(const char* path, const char* name, const char* text);

}  // namespace kit
