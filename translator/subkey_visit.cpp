// Visiting the numbered subkeys that exist, in the order of the count loop.
#include "subkey_visit.h"

#include <stdint.h>

void CSubkeyVisit::Collect(CRegistryKey* key, const char* prefix, DWORD count) {
  m_nLoopCount = count;
  if (count == 0) return;
  m_pKey = key;
  m_pszPrefix = prefix;
  DWORD subkeys = 0;
  if (!CountSubkeys(&subkeys)) {
    VisitEveryIndexFrom(0);
    return;
  }
  if (subkeys == 0) return;
  const size_t capacity = subkeys < m_nWindow ? subkeys : m_nWindow;
  m_pIndices = suite::AllocateHeapArray<uint32_t>(capacity);
  if (!m_pIndices) {
    VisitEveryIndexFrom(0);
    return;
  }
  m_window.Reset(m_pIndices.get(), capacity, count);
  if (!ListWindow(subkeys)) VisitEveryIndexFrom(0);
}

bool CSubkeyVisit::CountSubkeys(DWORD* subkeys) {
  for (int attempt = 0; attempt < kListingAttempts; ++attempt)
    if (m_pKey->QuerySubkeyCount(subkeys)) return true;
  return false;
}

bool CSubkeyVisit::ListWindow(DWORD subkeys) {
  for (int attempt = 1;; ++attempt) {
    if (ListOnce(subkeys)) return true;
    // Another program may be adding or removing subkeys: with a huge
    // stored count the plain loop costs hours, so count and list again.
    if (attempt == kListingAttempts || !CountSubkeys(&subkeys)) return false;
  }
}

bool CSubkeyVisit::ListOnce(DWORD subkeys) {
  char name[kNameRoom];
  m_window.BeginPass();
  DWORD listed = 0;
  for (;; ++listed) {
    if (m_pKey->EnumSubkey(listed, name, sizeof name)) {
      uint32_t index = 0;
      if (translator::LoopIndexOfName(name, m_pszPrefix, &index)) m_window.Offer(index);
      continue;
    }
    const LONG status = m_pKey->LastStatus();
    // The list's end; any other failure but a name too long even for the
    // longest name's room (which no loop name, the prefix and at most
    // eleven more characters, can be) leaves the pass incomplete.
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_MORE_DATA) return false;
  }
  m_window.EndPass();
  // A subkey removed while the key was listed ends the list early, and one
  // added moves the names after it: either may hide a name from this pass.
  return listed == subkeys;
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
    if (!CountSubkeys(&subkeys) || !ListWindow(subkeys)) {
      VisitEveryIndexFrom(m_window.ResumeIndex());
      return false;
    }
  }
  *index = next;
  return true;
}
