// The double-byte ANSI code pages that tests run under (Wine takes the code
// page from LC_ALL of the wine process), each with characters whose bytes
// a byte-by-byte walk misreads.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace suite_test {

struct DoubleByteCodePage {
  const char* locale;     // LC_ALL that gives it
  UINT codePage;
  const char* backslash;  // a character whose second byte is 0x5C; null when the code page has none
  const char* wide;       // any two-byte character
};

inline const DoubleByteCodePage* CodePageOfLocale(const char* locale) {
  // 949 allows no 0x5C as second byte; its trail bytes include the letters.
  static const DoubleByteCodePage kPages[] = {
      {"ja_JP.UTF-8", 932, "\x95\x5C", "\x83\x5C"},  // 表, ソ
      {"zh_CN.UTF-8", 936, "\x95\x5C", "\x81\x5C"},
      {"ko_KR.UTF-8", 949, nullptr, "\xB0\xA1"},
      {"zh_TW.UTF-8", 950, "\xA5\x5C", "\xB3\x5C"},  // 功, 許
  };
  for (const DoubleByteCodePage& page : kPages) {
    if (std::strcmp(page.locale, locale) == 0) return &page;
  }
  return nullptr;
}

// The code page that this test program was started for (its LC_ALL), or
// null when it runs under another locale.
inline const DoubleByteCodePage* StartedCodePage() {
  char locale[64] = "";
  const DWORD length = GetEnvironmentVariableA("LC_ALL", locale, sizeof locale);
  if (length == 0 || length >= sizeof locale) return nullptr;
  return CodePageOfLocale(locale);
}

// A name whose two-byte characters hide a backslash in their second byte
// (or, in a code page without such characters, any two-byte character).
inline std::string DoubleByteName(const DoubleByteCodePage& page, const std::string& tail) {
  return std::string(page.backslash ? page.backslash : page.wide) + tail;
}

// Fixture of the tests that run under one double-byte code page: page_ is
// the code page this program was started for, and Wine's ANSI code page.
// A fixture that adds to SetUp calls this one first and returns on a fatal
// failure.
class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = StartedCodePage();
    ASSERT_NE(nullptr, page_) << "run with LC_ALL of a double-byte locale";
    ASSERT_EQ(page_->codePage, GetACP()) << "Wine takes the ANSI code page from LC_ALL";
  }
  const DoubleByteCodePage* page_ = nullptr;
};

}  // namespace suite_test
