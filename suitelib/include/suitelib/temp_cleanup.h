// Cleanup of the suite's working folders below the system directory and the
// user's temporary folder. Each call deletes at most 101 entries per folder
// and per subfolder (the "." and ".." entries count) and goes one level
// down; what it cannot delete stays for a later call. Never deletes through
// a junction or symbolic link. Not reentrant: one cleanup at a time.
#pragma once

// Empties, in this order: system directory\Zentaro\Graphics, then the
// temporary folder's ZentaroD\WinXP_2K, ZentaroD\Winme_98 and
// ZentaroD\SetupDir, removing each, then ZentaroD itself, kept. Always 1.
int CleanTemporaryFolders();

// Deletes the folder's files (clearing read-only), empties its subfolders
// one level deep and, when removeFolders is non-zero, removes the emptied
// subfolders and the folder. 0 when the folder cannot be searched (missing,
// not a folder, or a link), else 1.
int EmptyFolder(const char* folder, int removeFolders);

// The inner step of EmptyFolder: deletes the subfolder's files (no deeper)
// and, when removeFolder is non-zero, removes it. 0 when it cannot be
// searched, else 1.
int EmptySubfolder(const char* subfolder, int removeFolder);
