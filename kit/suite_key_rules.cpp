// The suite key guard's decisions (suite_key_rules.h).
#include "suite_key_rules.h"

namespace kit {

namespace {

constexpr uint32_t kNameSize = 256;

void Note(Leftover& left, const char* path, const char* name) {
  ++left.stayed;
  if (left.firstStayed[0] != '\0') return;
  uint32_t n = 0;
  for (const char* p = path; *p != '\0' && n + 1 < sizeof left.firstStayed; ++p) left.firstStayed[n++] = *p;
  if (*path != '\0' && n + 1 < sizeof left.firstStayed) left.firstStayed[n++] = '\\';
  for (const char* p = name; *p != '\0' && n + 1 < sizeof left.firstStayed; ++p) left.firstStayed[n++] = *p;
  left.firstStayed[n] = '\0';
}

// path + "\" + name into out (size bytes); cut where it does not fit.
void Join(const char* path, const char* name, char* out, uint32_t size) {
  uint32_t n = 0;
  for (const char* p = path; *p != '\0' && n + 1 < size; ++p) out[n++] = *p;
  if (*path != '\0' && n + 1 < size) out[n++] = '\\';
  for (const char* p = name; *p != '\0' && n + 1 < size; ++p) out[n++] = *p;
  out[n] = '\0';
}

bool SameName(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b) {
    if (*a == '\0') return true;
  }
  return false;
}

// Empties key; false when it could not be read (it is then left as it is:
// what it holds is not known).
bool Walk(KeyTree& tree, KeyTree::Key key, const char* path, int depth, Leftover& left) {
  uint32_t subkeys = 0;
  uint32_t values = 0;
  // Not read is never taken as empty: the key stays, counted as left.
  if (!tree.Counts(key, &subkeys, &values)) {
    Note(left, path, "(cannot be read)");
    return false;
  }
  // The subkey at index 0 is removed over and over; one that stays (its
  // removal failed, or it is listed again after it) is stepped over.
  uint32_t index = 0;
  uint32_t steps = 0;
  char removed[kNameSize] = "";
  for (;;) {
    char name[kNameSize];
    if (!tree.SubkeyName(key, index, name, sizeof name)) break;
    if (++steps > kMaxKeySteps) {
      Note(left, path, "(still listed after removal)");
      break;
    }
    if (removed[0] != '\0' && SameName(name, removed)) {
      Note(left, path, name);
      removed[0] = '\0';
      ++index;
      continue;
    }
    removed[0] = '\0';
    ++left.keys;
    char childPath[kNameSize * 2];
    Join(path, name, childPath, sizeof childPath);
    if (depth + 1 >= kMaxKeyDepth) {
      Note(left, childPath, "(too deep)");
      ++index;
      continue;
    }
    const KeyTree::Key child = tree.Open(key, name);
    if (child == nullptr) {
      Note(left, childPath, "(cannot be opened)");
      ++index;
      continue;
    }
    const bool read = Walk(tree, child, childPath, depth + 1, left);
    tree.Close(child);
    if (!read) {
      ++index;
    } else if (!tree.DeleteSubkey(key, name)) {
      Note(left, path, name);
      ++index;
    } else {
      Join("", name, removed, sizeof removed);
    }
  }
  index = 0;
  steps = 0;
  removed[0] = '\0';
  for (;;) {
    char name[kNameSize];
    if (!tree.ValueName(key, index, name, sizeof name)) break;
    if (++steps > kMaxKeySteps) {
      Note(left, path, "(a value still listed after removal)");
      break;
    }
    if (removed[0] != '\0' && SameName(name, removed)) {
      Note(left, path, name);
      removed[0] = '\0';
      ++index;
      continue;
    }
    removed[0] = '\0';
    ++left.values;
    if (!tree.DeleteValue(key, name)) {
      Note(left, path, name);
      ++index;
    } else {
      Join("", name, removed, sizeof removed);
    }
  }
  return true;
}

bool Same(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b) {
    if (*a == '\0') return true;
  }
  return false;
}

bool EndsWith(const char* text, const char* end) {
  uint32_t a = 0;
  uint32_t b = 0;
  while (text[a] != '\0') ++a;
  while (end[b] != '\0') ++b;
  return a >= b && Same(text + a - b, end);
}

}  // namespace

void EmptyKey(KeyTree& tree, KeyTree::Key key, Leftover& left) { Walk(tree, key, "", 0, left); }

SuiteKey SuiteKeyStateFrom(bool opened, bool notFound, bool counted, uint32_t subkeys, uint32_t values) {
  if (!opened) return notFound ? SuiteKey::kAbsent : SuiteKey::kHoldsData;
  if (!counted) return SuiteKey::kHoldsData;
  return subkeys == 0 && values == 0 ? SuiteKey::kEmpty : SuiteKey::kHoldsData;
}

namespace {

// Data that only the tests and the example write: a key's path end, a
// value's name and (when not null) its text.
struct Mark {
  const char* pathEnd;
  const char* name;
  const char* text;
};

constexpr Mark kTestMarks[] = {
    // The kit's stand-in that fails on purpose.
    {"KitStandIn", "Left", nullptr},
    // The translator tests' small old layout.
    {"ZKFM\\Codec\\2", "Name", "PCM"},
    {"TaskToDo\\task0", "SaveAs", "a.wav"},
    {"Channel\\Channel0", "Name", "One"},
    {"Channel\\Channel4", "Name", "Three"},
    // The example's old layout (examples/old_layout.reg).
    {"TaskToDo\\task0", "Comments", "Christmas Eve morning show"},
    {"ZKFM\\Codec\\1", "Name", "PCM 44.1 kHz stereo"},
};

}  // namespace

bool LooksLikeTestData(const char* path, const char* name, const char* text) {
  for (const Mark& mark : kTestMarks) {
    if (!EndsWith(path, mark.pathEnd) || !Same(name, mark.name)) continue;
    if (mark.text == nullptr || (text != nullptr && Same(text, mark.text))) return true;
  }
  return false;
}

}  // namespace kit
