// The cleanup's rule for folder entries: search real folders only, never
// through a junction or symbolic link.
#include "suitelib/cleanup_rule.h"

bool CleanupMaySearch(std::uint32_t attributes) {
  if (attributes == CLEANUP_ATTR_INVALID) return false;
  return (attributes & CLEANUP_ATTR_DIRECTORY) != 0 && (attributes & CLEANUP_ATTR_REPARSE_POINT) == 0;
}

bool CleanupIsFolderLink(std::uint32_t attributes) {
  if (attributes == CLEANUP_ATTR_INVALID) return false;
  return (attributes & CLEANUP_ATTR_DIRECTORY) != 0 && (attributes & CLEANUP_ATTR_REPARSE_POINT) != 0;
}
