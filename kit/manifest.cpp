// Reads the kit's manifest. Every field has a fixed buffer; a field that
// does not fit makes the line not understood, never a cut name.
#include "manifest.h"

namespace kit {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Copies the next blank-separated field of [at, end) into out (size bytes
// with the NUL); false when there is none or it does not fit.
bool NextField(const char*& at, const char* end, char* out, DWORD size) {
  while (at < end && IsBlank(*at)) ++at;
  DWORD n = 0;
  while (at < end && !IsBlank(*at)) {
    if (n + 1 >= size) return false;
    out[n++] = *at++;
  }
  out[n] = '\0';
  return n > 0;
}

bool Same(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b) {
    if (*a == '\0') return true;
  }
  return false;
}

bool ParseLine(const char* at, const char* end, Manifest& manifest) {
  char word[16];
  if (!NextField(at, end, word, sizeof word)) return false;
  if (Same(word, "kit")) {
    while (at < end && IsBlank(*at)) ++at;
    DWORD n = 0;
    while (at < end && n + 1 < kKitTextSize) manifest.kit[n++] = *at++;
    while (n > 0 && IsBlank(manifest.kit[n - 1])) --n;
    manifest.kit[n] = '\0';
    return true;
  }
  if (!Same(word, "program") || manifest.count >= kMaxPrograms) return false;
  Program& program = manifest.programs[manifest.count];
  char kind[8];
  char flag[8];
  if (!NextField(at, end, program.file, kNameSize) || !NextField(at, end, program.releases, kReleasesSize) ||
      !NextField(at, end, kind, sizeof kind)) {
    return false;
  }
  // The optional flags, in this order, each at most once.
  program.cmov = false;
  program.msvcrt = false;
  bool more = NextField(at, end, flag, sizeof flag);
  if (more && Same(flag, "cmov")) {
    program.cmov = true;
    more = NextField(at, end, flag, sizeof flag);
  }
  if (more && Same(flag, "msvcrt")) {
    program.msvcrt = true;
    more = NextField(at, end, flag, sizeof flag);
  }
  while (at < end && IsBlank(*at)) ++at;
  if (more || at != end) return false;
  if (Same(kind, "last")) {
    program.last = true;
  } else if (Same(kind, "run")) {
    program.last = false;
  } else {
    return false;
  }
  ++manifest.count;
  return true;
}

}  // namespace

bool ParseManifest(const char* text, DWORD count, Manifest& manifest) {
  manifest.kit[0] = '\0';
  manifest.count = 0;
  manifest.badLine = 0;
  const char* const end = text + count;
  DWORD number = 0;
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

}  // namespace kit
