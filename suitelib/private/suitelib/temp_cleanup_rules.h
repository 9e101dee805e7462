// What the temporary-folder cleanup may do with a folder entry, from the
// attributes the system reports for it (no platform calls).
#pragma once

#include <cstdint>

// Attribute bits and the failure value, as the system reports them.
constexpr std::uint32_t kReadOnlyAttribute = 0x1;
constexpr std::uint32_t kDirectoryAttribute = 0x10;
constexpr std::uint32_t kReparsePointAttribute = 0x400;
constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFF;

// True for a real folder whose entries the cleanup may search and delete:
// never for a reparse point (junction or symbolic link), whose entries
// belong to another place.
bool CleanupMaySearch(std::uint32_t attributes);

// True for a link to a folder: the cleanup may remove the link itself, and
// nothing through it.
bool CleanupIsFolderLink(std::uint32_t attributes);
