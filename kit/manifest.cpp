// Reads the kit's manifest. Every field has a fixed buffer; a field that
// does not fit, or holds a NUL, makes the line not understood, never a cut
// name.
#include "manifest.h"

#include "releases.h"

namespace kit {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// kBad: it does not fit, or holds a NUL (which would cut it short).
enum class Field { kNone, kRead, kBad };

// Copies the next blank-separated field of [at, end) into out (size bytes
// with the NUL).
Field NextField(const char*& at, const char* end, char* out, uint32_t size) {
  while (at < end && IsBlank(*at)) ++at;
  uint32_t n = 0;
  while (at < end && !IsBlank(*at)) {
    if (n + 1 >= size || *at == '\0') return Field::kBad;
    out[n++] = *at++;
  }
  out[n] = '\0';
  return n > 0 ? Field::kRead : Field::kNone;
}

bool Same(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b) {
    if (*a == '\0') return true;
  }
  return false;
}

// Whether every name of the comma-separated list is one of the six
// releases (exact case), and the list has no empty name.
bool KnownReleases(const char* list) {
  const char* at = list;
  for (;;) {
    char name[16];
    uint32_t n = 0;
    while (*at != '\0' && *at != ',') {
      if (n + 1 >= sizeof name) return false;
      name[n++] = *at++;
    }
    name[n] = '\0';
    if (n == 0 || releases::ByName(name) == nullptr) return false;
    if (*at == '\0') return true;
    ++at;
  }
}

bool ParseProgram(const char* at, const char* end, Program& program) {
  char kind[8];
  if (NextField(at, end, program.file, kNameSize) != Field::kRead ||
      NextField(at, end, program.releases, kReleasesSize) != Field::kRead ||
      NextField(at, end, kind, sizeof kind) != Field::kRead || !KnownReleases(program.releases)) {
    return false;
  }
  if (Same(kind, "last")) {
    program.last = true;
  } else if (Same(kind, "run")) {
    program.last = false;
  } else {
    return false;
  }
  program.cmov = program.msvcrt = false;
  for (;;) {
    char flag[8];
    const Field field = NextField(at, end, flag, sizeof flag);
    if (field == Field::kNone) return true;
    if (field == Field::kBad) return false;
    bool* mark = Same(flag, "cmov") ? &program.cmov : Same(flag, "msvcrt") ? &program.msvcrt : nullptr;
    if (mark == nullptr || *mark) return false;
    *mark = true;
  }
}

bool ParseLine(const char* at, const char* end, Manifest& manifest) {
  char word[16];
  if (NextField(at, end, word, sizeof word) != Field::kRead) return false;
  if (Same(word, "kit")) {
    while (at < end && IsBlank(*at)) ++at;
    uint32_t n = 0;
    while (at < end && n + 1 < kKitTextSize) manifest.kit[n++] = *at++;
    while (n > 0 && IsBlank(manifest.kit[n - 1])) --n;
    manifest.kit[n] = '\0';
    return true;
  }
  if (!Same(word, "program") || manifest.count >= kMaxPrograms) return false;
  if (!ParseProgram(at, end, manifest.programs[manifest.count])) return false;
  ++manifest.count;
  return true;
}

}  // namespace

bool ParseManifest(const char* text, uint32_t count, Manifest& manifest) {
  manifest.kit[0] = '\0';
  manifest.count = 0;
  manifest.badLine = 0;
  const char* const end = text + count;
  uint32_t number = 0;
  for (const char* line = text; line < end;) {
    const char* stop = line;
    while (stop < end && *stop != '\n') ++stop;
    ++number;
    const char* content = stop;
    for (const char* c = line; c < stop; ++c) {
      if (*c == '#') {
        content = c;
        break;
      }
    }
    const char* first = line;
    while (first < content && IsBlank(*first)) ++first;
    if (first < content && !ParseLine(first, content, manifest)) {
      manifest.badLine = number;
      return false;
    }
    line = stop < end ? stop + 1 : end;
  }
  return true;
}

bool ListHolds(const char* releases, const char* release) {
  const char* at = releases;
  while (*at != '\0') {
    const char* r = release;
    while (*r != '\0' && *at == *r) {
      ++at;
      ++r;
    }
    if (*r == '\0' && (*at == ',' || *at == '\0')) return true;
    while (*at != '\0' && *at != ',') ++at;
    if (*at == ',') ++at;
  }
  return false;
}

uint32_t ProgramsFor(const Manifest& manifest, const char* release) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < manifest.count; ++i) {
    if (ListHolds(manifest.programs[i].releases, release)) ++n;
  }
  return n;
}

}  // namespace kit
