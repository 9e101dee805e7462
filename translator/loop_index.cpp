// The loop index of a subkey name, and the window of indices that a visit
// of the subkeys hands out in the count loop's order.
#include "loop_index.h"

#include <algorithm>

#include "suitelib/ansi_text.h"

namespace translator {

bool LoopIndexOfName(const char* name, const char* prefix, uint32_t* index) {
  // The names are ASCII: byte by byte.
  SkipSameCharactersNoCase(&name, &prefix, NoLeadBytes);
  if (*prefix != '\0') return false;
  // What "%d" gives: an optional minus, then digits without leading zeros;
  // "0" alone, never "-0"; within the signed 32-bit range.
  const bool negative = *name == '-';
  if (negative) ++name;
  if (*name < '0' || *name > '9') return false;
  if (*name == '0' && (negative || name[1] != '\0')) return false;
  uint64_t magnitude = 0;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
    magnitude = magnitude * 10u + static_cast<uint64_t>(*name - '0');
    if (magnitude > 0x80000000u) return false;
  }
  if (!negative && magnitude > 0x7FFFFFFFu) return false;
  // The index as the loop's unsigned counter holds it.
  *index = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude)) : static_cast<uint32_t>(magnitude);
  return true;
}

void LoopIndexWindow::Reset(uint32_t* slots, size_t capacity, uint32_t count) {
  *this = LoopIndexWindow();
  m_pSlots = slots;
  m_nCapacity = capacity;
  m_nCount = count;
}

void LoopIndexWindow::BeginPass() {
  m_nKept = 0;
  m_nReady = 0;
  m_nPosition = 0;
  m_nOffered = 0;
}

void LoopIndexWindow::Offer(uint32_t index) {
  if (index >= m_nCount || (m_bTookAny && index <= m_nLastTaken)) return;
  ++m_nOffered;
  // During a pass the slots are a max-heap of the smallest indices met.
  if (m_nKept < m_nCapacity) {
    m_pSlots[m_nKept++] = index;
    std::push_heap(m_pSlots, m_pSlots + m_nKept);
  } else if (index < m_pSlots[0]) {
    std::pop_heap(m_pSlots, m_pSlots + m_nKept);
    m_pSlots[m_nKept - 1] = index;
    std::push_heap(m_pSlots, m_pSlots + m_nKept);
  }
}

void LoopIndexWindow::EndPass() {
  std::sort(m_pSlots, m_pSlots + m_nKept);
  // Names are unique in a key, but keep the loop's one visit per index.
  m_nKept = static_cast<size_t>(std::unique(m_pSlots, m_pSlots + m_nKept) - m_pSlots);
  m_nReady = m_nKept;
}

bool LoopIndexWindow::Take(uint32_t* index) {
  if (m_nPosition >= m_nReady) return false;
  *index = m_nLastTaken = m_pSlots[m_nPosition++];
  m_bTookAny = true;
  return true;
}

}  // namespace translator
