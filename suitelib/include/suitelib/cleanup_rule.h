// What the temporary-folder cleanup may do with a folder entry, from the
// attributes the system reports for it (no platform calls).
#pragma once

#include <cstdint>

// Attribute bits and the failure value, as the system reports them.
enum : std::uint32_t {
  CLEANUP_ATTR_READONLY = 0x1,
  CLEANUP_ATTR_DIRECTORY = 0x10,
  CLEANUP_ATTR_REPARSE_POINT = 0x400,
  CLEANUP_ATTR_INVALID = 0xFFFFFFFF,
};

// True for a real folder whose entries the cleanup may search and delete:
// never for a reparse point (junction or symbolic link), whose entries
// belong to another place.
bool CleanupMaySearch(std::uint32_t attributes);

// True for a link to a folder: the cleanup may remove the link itself, and
// nothing through it.
bool CleanupIsFolderLink(std::uint32_t attributes);
