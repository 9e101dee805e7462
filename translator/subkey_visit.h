// The old layouts number their subkeys up to a stored count. Rather than try
// every number up to that count, the migrations visit the subkeys that exist
// and whose names a count-driven loop would open, in that loop's order.
#pragma once

#include <stdint.h>

#include "registry_key.h"
#include "suitelib/owners.h"

class CSubkeyVisit {
 public:
  CSubkeyVisit() = default;
  CSubkeyVisit(const CSubkeyVisit&) = delete;
  CSubkeyVisit& operator=(const CSubkeyVisit&) = delete;

  // Gathers, from the open key, the loop indices below count whose subkey is
  // named prefix followed by the index in signed decimal. When the subkeys
  // cannot be counted or listed, or there is no memory for the list, every
  // index below count is visited instead, as the plain loop would.
  void Collect(CRegistryKey* key, const char* prefix, DWORD count);
  // The next loop index to try; false after the last.
  bool Next(DWORD* index);

 private:
  void VisitEveryIndex(DWORD count);

  // The list, on the process heap.
  suite::HeapArray<uint32_t> m_pIndices;
  size_t m_nCount = 0;
  size_t m_nPosition = 0;
  // Fallback without a list: every index below m_nLoopCount.
  bool m_bEveryIndex = false;
  uint32_t m_nLoopCount = 0;
  uint32_t m_nNextIndex = 0;
};
