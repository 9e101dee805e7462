// Which loop index a subkey name stands for, and the window that hands out
// the indices of a key's subkeys in the order of a count loop, a bounded
// number at a time. Free of any platform call, so it also builds natively
// (unit tests, sanitizers, fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>

namespace translator {

// The loop index i whose subkey name prefix + "%d" (i as signed) equals name,
// compared as the registry compares names: case-insensitively. Folding the
// ASCII letters suffices because the names a count loop forms are ASCII (the
// prefixes and the decimal digits). False when no index gives this name.
bool LoopIndexOfName(const char* name, const char* prefix, uint32_t* index);
// Hands out the loop indices below a count that a key's subkey names give,
// ascending and once each, a window at a time: each pass over the names keeps
// the smallest indices above the last one handed out, at most as many as the
// caller's slots hold, so memory stays fixed whatever the number of subkeys.
class LoopIndexWindow {
 public:
  // slots: room for capacity (at least 1) indices, owned by the caller.
  void Reset(uint32_t* slots, size_t capacity, uint32_t count);
  // One pass over the names: BeginPass, Offer each name's index, EndPass.
  void BeginPass();
  void Offer(uint32_t index);
  void EndPass();
  // The next index of the window of the last completed pass; false when it
  // is used up, or while a pass is under way.
  bool Take(uint32_t* index);
  // Whether the last pass left indices out, so that another pass is due once
  // the window is used up.
  bool MoreAfterWindow() const { return m_nOffered > m_nCapacity; }
  // The first index no window has handed out: where a plain loop resumes.
  uint32_t ResumeIndex() const { return m_bTookAny ? m_nLastTaken + 1 : 0; }

 private:
  uint32_t* m_pSlots = nullptr;
  size_t m_nCapacity = 0;
  uint32_t m_nCount = 0;
  size_t m_nKept = 0;
  // Indices of the completed window, handed out up to m_nPosition.
  size_t m_nReady = 0;
  size_t m_nPosition = 0;
  // Indices below the count and above the last one handed out that the
  // last pass met, kept or not.
  size_t m_nOffered = 0;
  bool m_bTookAny = false;
  uint32_t m_nLastTaken = 0;
};

}  // namespace translator
