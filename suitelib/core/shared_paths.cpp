// Folder names and path codes of the suite, and composition of paths in
// fixed buffers that refuses whatever would not fit.
#include "suitelib/shared_paths.h"

#include <cstring>

const char kSuiteFolder[] = "\\Palvex";
const char kTemberFolder[] = "\\Palvex\\Tember";
const char kTemberLibraryFolder[] = "\\Palvex\\Tember\\Library";

const char* PathCodeText(PathCode code) {
  switch (code) {
    case SystemDir: return "\\";
    case SuiteDir: return "\\Palvex\\";
    case DriversDir: return "\\Drivers\\";
    case VgaBiosDir: return "\\Palvex\\VGABIOS\\";
    case TemberDir: return "\\Palvex\\Tember\\";
    case TemberLibraryDir: return "\\Palvex\\Tember\\Library\\";
    default: return nullptr;
  }
}

bool JoinTexts(char* out, std::size_t size, const char* a, const char* b, const char* c, const char* d) {
  if (size == 0) return false;
  const char* parts[] = {a, b, c, d};
  std::size_t used = 0;
  for (const char* part : parts) {
    const std::size_t length = part ? std::strlen(part) : 0;
    if (length >= size - used) {  // no room for the part and the NUL
      out[0] = '\0';
      return false;
    }
    // A null part is empty; memcpy must not be handed it even for 0 bytes.
    if (length != 0) std::memcpy(out + used, part, length);
    used += length;
  }
  out[used] = '\0';
  return true;
}
