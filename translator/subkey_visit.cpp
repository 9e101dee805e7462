// Visiting the numbered subkeys that exist, in the order of the count loop.
#include "subkey_visit.h"

#include <stdint.h>
#include <stdlib.h>

#include "records.h"

CSubkeyVisit::~CSubkeyVisit() { free(m_pIndices); }

void CSubkeyVisit::Collect(CRegistryKey* key, const char* prefix, DWORD count) {
  DWORD subkeys = 0;
  if (count == 0 || !key->QuerySubkeyCount(&subkeys) || subkeys == 0) return;
  if (subkeys <= SIZE_MAX / sizeof(uint32_t))
    m_pIndices = static_cast<uint32_t*>(malloc(subkeys * sizeof(uint32_t)));
  if (m_pIndices == nullptr) {
    m_bEveryIndex = true;
    m_nLoopCount = count;
    return;
  }
  char name[256];
  size_t found = 0;
  for (DWORD i = 0; i < subkeys; ++i) {
    uint32_t index = 0;
    if (key->EnumSubkey(i, name, sizeof name) && translator::LoopIndexOfName(name, prefix, &index))
      m_pIndices[found++] = index;
  }
  m_nCount = translator::IndicesInLoopOrder(m_pIndices, found, count);
}

bool CSubkeyVisit::Next(DWORD* index) {
  if (m_bEveryIndex) {
    if (m_nNextIndex >= m_nLoopCount) return false;
    *index = m_nNextIndex++;
    return true;
  }
  if (m_nPosition >= m_nCount) return false;
  *index = m_pIndices[m_nPosition++];
  return true;
}
