// CString: the framework's growable text and its formatting.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "afxwin.h"

namespace {
char g_emptyText[1] = {'\0'};
// A formatted text longer than this is not made (the suite formats short
// registry paths and names).
constexpr size_t kFormatLimit = 1u << 20;
}  // namespace

CString::CString() : m_pchData(g_emptyText), m_nLength(0) {}

CString::CString(const char* text) : CString() { operator=(text); }

CString::CString(const CString& other) : CString() { Assign(other.m_pchData, other.m_nLength); }

CString::~CString() { Empty(); }

CString& CString::operator=(const CString& other) {
  if (this != &other) Assign(other.m_pchData, other.m_nLength);
  return *this;
}

CString& CString::operator=(const char* text) {
  if (text == nullptr) {
    Empty();
  } else if (text != m_pchData) {
    Assign(text, strlen(text));
  }
  return *this;
}

void CString::Empty() {
  if (m_pchData != g_emptyText) free(m_pchData);
  m_pchData = g_emptyText;
  m_nLength = 0;
}

bool CString::Assign(const char* text, size_t length) {
  if (length == 0) {
    Empty();
    return true;
  }
  char* data = static_cast<char*>(malloc(length + 1));
  if (data == nullptr) return false;
  memcpy(data, text, length);
  data[length] = '\0';
  Empty();
  m_pchData = data;
  m_nLength = length;
  return true;
}

void CString::Format(const char* format, ...) {
  size_t capacity = 256;
  for (;;) {
    char* buffer = static_cast<char*>(malloc(capacity));
    if (buffer == nullptr) return;
    va_list args;
    va_start(args, format);
    const int written = _vsnprintf(buffer, capacity, format, args);
    va_end(args);
    if (written >= 0 && static_cast<size_t>(written) < capacity) {
      Empty();
      if (written > 0) {
        m_pchData = buffer;
        m_nLength = static_cast<size_t>(written);
      } else {
        free(buffer);
      }
      return;
    }
    free(buffer);
    // A C99 answer names the size needed; an older runtime only says "more".
    const size_t needed = written >= 0 ? static_cast<size_t>(written) + 1 : capacity * 2;
    if (needed > kFormatLimit) return;
    capacity = needed;
  }
}
