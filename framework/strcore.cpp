// CString: the framework's growable text and its formatting, on the process
// heap and a formatter of its own; of the C library it needs only strlen and
// memcpy, which a program's start-up provides.
#include <stdarg.h>
#include <string.h>

#include "afxwin.h"

namespace {

char g_emptyText[1] = {'\0'};

char* Allocate(size_t bytes) { return static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, bytes)); }

// Appends to out (when not null) and counts in *length.
void Put(char* out, size_t* length, const char* text, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (out != nullptr) out[*length] = text[i];
    ++*length;
  }
}

void PutDecimal(char* out, size_t* length, unsigned value, bool negative) {
  char digits[11];
  size_t count = 0;
  do {
    digits[sizeof digits - 1 - count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (negative) Put(out, length, "-", 1);
  Put(out, length, digits + sizeof digits - count, count);
}

// One pass over the format: measures (out null) or writes. False on a
// conversion it does not know.
bool FormatPass(char* out, size_t* length, const char* format, va_list args) {
  *length = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      Put(out, length, p, 1);
      continue;
    }
    switch (*++p) {
      case '%': Put(out, length, "%", 1); break;
      case 'd': {
        const int value = va_arg(args, int);
        // Negated in unsigned arithmetic, so the smallest int prints too.
        const unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        PutDecimal(out, length, magnitude, value < 0);
        break;
      }
      case 'u': PutDecimal(out, length, va_arg(args, unsigned), false); break;
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        Put(out, length, text, strlen(text));
        break;
      }
      default: return false;
    }
  }
  return true;
}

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
  if (m_pchData != g_emptyText) HeapFree(GetProcessHeap(), 0, m_pchData);
  m_pchData = g_emptyText;
  m_nLength = 0;
}

void CString::Assign(const char* text, size_t length) {
  char* data = length == 0 ? nullptr : Allocate(length + 1);
  if (data != nullptr) {
    memcpy(data, text, length);
    data[length] = '\0';
  }
  Empty();
  if (data == nullptr) return;
  m_pchData = data;
  m_nLength = length;
}

bool CString::Format(const char* format, ...) {
  // Measure, then write; the old text goes only at the end, as an argument
  // may be this text itself.
  va_list args;
  va_start(args, format);
  size_t length = 0;
  const bool known = FormatPass(nullptr, &length, format, args);
  va_end(args);
  char* data = known && length > 0 ? Allocate(length + 1) : nullptr;
  if (data != nullptr) {
    va_start(args, format);
    FormatPass(data, &length, format, args);
    va_end(args);
    data[length] = '\0';
  }
  Empty();
  if (data == nullptr) return known && length == 0;
  m_pchData = data;
  m_nLength = length;
  return true;
}
