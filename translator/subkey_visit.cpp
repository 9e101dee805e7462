// Visiting the numbered subkeys that exist, in the order of the count loop.
#include "subkey_visit.h"

#include <stdint.h>

void CSubkeyVisit::Collect(CRegistryKey* key, const char* prefix, DWORD count) {
  m_nLoopCount = count;
  if (count == 0) return;
  DWORD subkeys = 0;
  if (!key->QuerySubkeyCount(&subkeys)) {
    VisitEveryIndexFrom(0);
    return;
  }
  if (subkeys == 0) return;
  const size_t capacity = subkeys < m_nWindow ? subkeys : m_nWindow;
  m_pIndices.reset(static_cast<uint32_t*>(HeapAlloc(GetProcessHeap(), 0, capacity * sizeof(uint32_t))));
  if (!m_pIndices) {
    VisitEveryIndexFrom(0);
    return;
  }
  m_pKey = key;
  m_pszPrefix = prefix;
  m_window.Reset(m_pIndices.get(), capacity, count);
  if (!ListWindow(subkeys)) VisitEveryIndexFrom(0);
}

bool CSubkeyVisit::ListWindow(DWORD subkeys) {
  // Key names are at most 255 characters, so a failed listing is never a
  // name too long for the buffer: the list is incomplete and not used.
  char name[256];
  m_window.BeginPass();
  for (DWORD i = 0; i < subkeys; ++i) {
    if (!m_pKey->EnumSubkey(i, name, sizeof name)) return false;
    uint32_t index = 0;
    if (translator::LoopIndexOfName(name, m_pszPrefix, &index)) m_window.Offer(index);
  }
  m_window.EndPass();
  return true;
}

void CSubkeyVisit::VisitEveryIndexFrom(DWORD first) {
  m_pIndices.reset();
  m_bEveryIndex = true;
  m_nNextIndex = first;
}

bool CSubkeyVisit::Next(DWORD* index) {
  if (!m_bEveryIndex && NextListed(index)) return true;
  if (!m_bEveryIndex || m_nNextIndex >= m_nLoopCount) return false;
  *index = m_nNextIndex++;
  return true;
}

bool CSubkeyVisit::NextListed(DWORD* index) {
  if (!m_pIndices) return false;
  uint32_t next = 0;
  while (!m_window.Take(&next)) {
    if (!m_window.MoreAfterWindow()) return false;
    // The window is used up: list the key again for the next one. When
    // that fails, the plain loop goes on after the last index handed out.
    DWORD subkeys = 0;
    if (!m_pKey->QuerySubkeyCount(&subkeys) || !ListWindow(subkeys)) {
      VisitEveryIndexFrom(m_window.ResumeIndex());
      return false;
    }
  }
  *index = next;
  return true;
}
