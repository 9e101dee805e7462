// The double-byte ANSI code pages that tests run under (Wine takes the code
// page from LC_ALL of the wine process; a real Windows has its own), each with characters whose bytes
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
    if (locale != nullptr ? std::strcmp(page.locale, locale) == 0 : page.codePage == GetACP()) return &page;
  }
  return nullptr;
}

// The code page that this test program was started for: that of its LC_ALL
// (null for another locale); without LC_ALL (a run outside the build's
// tests: the test kit, a real Windows) the ANSI code page's, when it is one
// of them.
inline const DoubleByteCodePage* StartedCodePage() {
  char locale[64] = "";
  const DWORD length = GetEnvironmentVariableA("LC_ALL", locale, sizeof locale);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return CodePageOfLocale(nullptr);
  if (length == 0 || length >= sizeof locale) return nullptr;
  return CodePageOfLocale(locale);
}

// Whether this program was started without LC_ALL.
inline bool StartedWithoutLocale() {
  char locale[2];
  return GetEnvironmentVariableA("LC_ALL", locale, sizeof locale) == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

// A name whose two-byte characters hide a backslash in their second byte
// (or, in a code page without such characters, any two-byte character).
inline std::string DoubleByteName(const DoubleByteCodePage& page, const std::string& tail) {
  return std::string(page.backslash ? page.backslash : page.wide) + tail;
}

// Fixture of the tests that run under one double-byte code page: page_ is
// the code page this program was started for, and Wine's ANSI code page.
// A fixture that adds to SetUp calls this one first and returns on a fatal
// failure or a skip (a real Windows of another code page).
class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = StartedCodePage();
    if (page_ == nullptr && StartedWithoutLocale())
      GTEST_SKIP() << "started without LC_ALL, and the ANSI code page is " << GetACP()
                   << ", not 932, 936, 949 or 950 (under Wine it follows LC_ALL)";
    ASSERT_NE(nullptr, page_) << "run with LC_ALL of a double-byte locale";
    ASSERT_EQ(page_->codePage, GetACP()) << "Wine takes the ANSI code page from LC_ALL";
  }
  const DoubleByteCodePage* page_ = nullptr;
};

}  // namespace suite_test
