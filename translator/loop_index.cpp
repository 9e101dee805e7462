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
  slots_ = slots;
  capacity_ = capacity;
  count_ = count;
}

void LoopIndexWindow::BeginPass() {
  kept_ = 0;
  ready_ = 0;
  position_ = 0;
  offered_ = 0;
}

void LoopIndexWindow::Offer(uint32_t index) {
  if (index >= count_ || (tookAny_ && index <= lastTaken_)) return;
  ++offered_;
  // During a pass the slots are a max-heap of the smallest indices met.
  if (kept_ < capacity_) {
    slots_[kept_++] = index;
    std::push_heap(slots_, slots_ + kept_);
  } else if (index < slots_[0]) {
    std::pop_heap(slots_, slots_ + kept_);
    slots_[kept_ - 1] = index;
    std::push_heap(slots_, slots_ + kept_);
  }
}

void LoopIndexWindow::EndPass() {
  std::sort(slots_, slots_ + kept_);
  // Names are unique in a key, but keep the loop's one visit per index.
  kept_ = static_cast<size_t>(std::unique(slots_, slots_ + kept_) - slots_);
  ready_ = kept_;
}

bool LoopIndexWindow::Take(uint32_t* index) {
  if (position_ >= ready_) return false;
  *index = lastTaken_ = slots_[position_++];
  tookAny_ = true;
  return true;
}

}  // namespace translator
