// The cleanup's rule for folder entries: search real folders only, never
// through a junction or symbolic link.
#include "suitelib/temp_cleanup_rules.h"

bool CleanupMaySearch(std::uint32_t attributes) {
  if (attributes == kInvalidAttributes) return false;
  return (attributes & kDirectoryAttribute) != 0 && (attributes & kReparsePointAttribute) == 0;
}

bool CleanupIsFolderLink(std::uint32_t attributes) {
  if (attributes == kInvalidAttributes) return false;
  return (attributes & kDirectoryAttribute) != 0 && (attributes & kReparsePointAttribute) != 0;
}
