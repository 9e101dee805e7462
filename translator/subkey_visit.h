// The old layouts number their subkeys up to a stored count. Rather than try
// every number up to that count, the migrations visit the subkeys that exist
// and whose names a count-driven loop would open, in that loop's order.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "loop_index.h"
#include "registry_key.h"
#include "suitelib/owners.h"

class CSubkeyVisit {
 public:
  // The most loop indices held at once; with more subkeys than that, the key
  // is listed again for each further window.
  static constexpr size_t kWindow = 16384;

  // window: the most indices held at once (at least 1).
  explicit CSubkeyVisit(size_t window = kWindow) : m_nWindow(window) {}
  CSubkeyVisit(const CSubkeyVisit&) = delete;
  CSubkeyVisit& operator=(const CSubkeyVisit&) = delete;

  // Room for the longest name a listing hands over: 255 characters, each of
  // two bytes in a double-byte ANSI code page, and the NUL.
  static constexpr DWORD kNameRoom = 2 * 255 + 1;
  // Listings of one window, each after a fresh count, before the visit
  // takes the key for broken.
  static constexpr int kListingAttempts = 3;

  // Visits, from the open key, the loop indices below count whose subkey is
  // named prefix followed by the index in signed decimal. The key and the
  // prefix must outlive the visit: Next lists the key again for each further
  // window. A listing that fails, or that finds the key changed under it, is
  // counted and listed again; only when that keeps failing, or there is no
  // memory for the window, is every index below count from there on visited
  // instead, as the plain loop would.
  void Collect(CRegistryKey* key, const char* prefix, DWORD count);
  // The next loop index to try; false after the last.
  bool Next(DWORD* index);

 private:
  // The key's number of subkeys, asked up to kListingAttempts times.
  bool CountSubkeys(DWORD* subkeys);
  // Lists the key into the window, the first time with the count given,
  // then after a fresh count each; false when kListingAttempts listings
  // all fail.
  bool ListWindow(DWORD subkeys);
  // One pass over the key's subkeys into the window; false when the listing
  // fails or does not find the subkeys counted (the key changed under it).
  bool ListOnce(DWORD subkeys);
  // The next index of the listed windows; false after the last, or when a
  // further listing failed and the plain loop takes over.
  bool NextListed(DWORD* index);
  void VisitEveryIndexFrom(DWORD first);

  size_t m_nWindow;
  CRegistryKey* m_pKey = nullptr;
  const char* m_pszPrefix = nullptr;
  // The window's indices, on the process heap.
  suite::HeapArray<uint32_t> m_pIndices;
  translator::LoopIndexWindow m_window;
  // The stored count. Fallback without a list: every index from
  // m_nNextIndex below it.
  uint32_t m_nLoopCount = 0;
  bool m_bEveryIndex = false;
  uint32_t m_nNextIndex = 0;
};
