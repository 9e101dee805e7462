// Visiting the numbered subkeys that exist, in the order of the count loop.
#include "subkey_visit.h"

#include <stdint.h>

#include "records.h"

void CSubkeyVisit::Collect(CRegistryKey* key, const char* prefix, DWORD count) {
  if (count == 0) return;
  DWORD subkeys = 0;
  if (!key->QuerySubkeyCount(&subkeys)) {
    VisitEveryIndex(count);
    return;
  }
  if (subkeys == 0) return;
  if (subkeys <= SIZE_MAX / sizeof(uint32_t))
    m_pIndices.reset(static_cast<uint32_t*>(HeapAlloc(GetProcessHeap(), 0, subkeys * sizeof(uint32_t))));
  if (!m_pIndices) {
    VisitEveryIndex(count);
    return;
  }
  // Key names are at most 255 characters, so a failed listing is never a
  // name too long for the buffer: the list is incomplete and not used.
  char name[256];
  size_t found = 0;
  for (DWORD i = 0; i < subkeys; ++i) {
    if (!key->EnumSubkey(i, name, sizeof name)) {
      VisitEveryIndex(count);
      return;
    }
    uint32_t index = 0;
    if (translator::LoopIndexOfName(name, prefix, &index)) m_pIndices.get()[found++] = index;
  }
  m_nCount = translator::IndicesInLoopOrder(m_pIndices.get(), found, count);
}

void CSubkeyVisit::VisitEveryIndex(DWORD count) {
  m_pIndices.reset();
  m_nCount = 0;
  m_bEveryIndex = true;
  m_nLoopCount = count;
}

bool CSubkeyVisit::Next(DWORD* index) {
  if (m_bEveryIndex) {
    if (m_nNextIndex >= m_nLoopCount) return false;
    *index = m_nNextIndex++;
    return true;
  }
  if (m_nPosition >= m_nCount) return false;
  *index = m_pIndices.get()[m_nPosition++];
  return true;
}
