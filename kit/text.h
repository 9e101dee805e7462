// Bounded texts for the kit's runner, which has no C runtime: a fixed buffer
// that only grows up to its size (what does not fit is cut, never written
// past the end) and always ends with a NUL.
#pragma once

#include <windows.h>

namespace kit {

class Text {
 public:
  Text(char* buffer, DWORD size) : data_(buffer), size_(size) { data_[0] = '\0'; }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  const char* c_str() const { return data_; }
  DWORD length() const { return length_; }
  void Clear() {
    length_ = 0;
    data_[0] = '\0';
  }

  Text& Add(const char* text, DWORD count);
  Text& Add(const char* text) { return Add(text, Length(text)); }
  // As wsprintfA formats (at most 1024 characters a call).
  Text& Format(const char* format, ...);

  static DWORD Length(const char* text) {
    DWORD n = 0;
    while (text[n] != '\0') ++n;
    return n;
  }

 private:
  char* data_;
  DWORD size_;
  DWORD length_ = 0;
};

// A fixed buffer with its text.
template <DWORD kSize>
class FixedText : public Text {
 public:
  FixedText() : Text(buffer_, kSize) {}

 private:
  char buffer_[kSize];
};

}  // namespace kit
