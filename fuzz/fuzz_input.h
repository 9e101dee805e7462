// Splits a fuzzer's byte string into the arguments of the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t remaining() const { return size_; }

  std::uint8_t TakeByte() {
    if (size_ == 0) return 0;
    std::uint8_t b = *data_++;
    --size_;
    return b;
  }

  std::uint32_t TakeU32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | TakeByte();
    return v;
  }

  // Up to maxLength bytes, as raw bytes (may hold NULs): the length comes
  // from four bytes of the input, reduced to the limit.
  std::vector<std::uint8_t> TakeBytes(std::size_t maxLength) {
    std::size_t length = TakeU32() % (maxLength + 1);
    if (length > size_) length = size_;
    std::vector<std::uint8_t> out(data_, data_ + length);
    data_ += length;
    size_ -= length;
    return out;
  }

  // A NUL-free text of up to maxLength characters.
  std::string TakeText(std::size_t maxLength) {
    std::vector<std::uint8_t> bytes = TakeBytes(maxLength);
    std::string text;
    for (std::uint8_t b : bytes) text.push_back(b == 0 ? '\x01' : static_cast<char>(b));
    return text;
  }

  // The rest of the input as one NUL-free text.
  std::string RestAsText() { return TakeText(size_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A failed property: report it and abort, so both libFuzzer and the replay
// driver stop with the input that broke it.
#define FUZZ_CHECK(condition)                                                    \
  do {                                                                           \
    if (!(condition)) {                                                          \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                              \
    }                                                                            \
  } while (0)

// Copies a text into a heap block of its exact size (with its NUL), so that
// the sanitizer sees any read past the terminator.
inline std::vector<char> ExactText(const std::string& text) {
  return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}
