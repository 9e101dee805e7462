// Walking ANSI texts by character. In the double-byte code pages (932, 936,
// 949, 950) a lead byte and the byte after it form one character, and that
// second byte may be a backslash, a dot or a letter: searches and cuts must
// step by character, never by byte. The rule that tells lead bytes is a
// parameter, so these helpers make no platform call.
#pragma once

#include <cstddef>

// Whether value opens a two-byte character.
using LeadByteRule = bool (*)(unsigned char value);

// The lead bytes of the running system's ANSI code page (IsDBCSLeadByte).
// In the native build, which has no such code page, no byte is one.
bool AnsiLeadByte(unsigned char value);

// A single-byte code page: no lead bytes.
inline bool NoLeadBytes(unsigned char) { return false; }

// The character after the one at p (p is not at the NUL). A lead byte right
// before the NUL counts as one byte, so a walk never steps over the NUL.
inline const char* NextCharacter(const char* p, LeadByteRule isLead) {
  return isLead(static_cast<unsigned char>(*p)) && p[1] != '\0' ? p + 2 : p + 1;
}

// The characters after the last character c of text (c is a single-byte
// character such as the backslash), or all of text when it holds none.
inline const char* AfterLastCharacter(const char* text, char c, LeadByteRule isLead) {
  const char* after = text;
  for (const char* p = text; *p != '\0'; p = NextCharacter(p, isLead)) {
    if (*p == c) after = p + 1;
  }
  return after;
}

// How many bytes of text, up to its NUL and at most limit, hold whole
// characters only: a two-byte character that would straddle the limit is
// left out entirely.
inline std::size_t WholeCharacterLength(const char* text, std::size_t limit, LeadByteRule isLead) {
  std::size_t length = 0;
  while (length < limit && text[length] != '\0') {
    const std::size_t next = static_cast<std::size_t>(NextCharacter(text + length, isLead) - text);
    if (next > limit) break;
    length = next;
  }
  return length;
}

// A single byte with only the letters A to Z folded to lower case.
inline unsigned char FoldAsciiCase(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Steps *a and *b together past the characters they have in common, without
// case: a two-byte character equals only the same two bytes, and a single
// byte equals another once the ASCII letters are folded (so the second byte
// of a character is never taken for a letter). Stops at the first pair that
// differs or at either text's NUL.
inline void SkipSameCharactersNoCase(const char** a, const char** b, LeadByteRule isLead) {
  const char* p = *a;
  const char* q = *b;
  while (*p != '\0' && *q != '\0') {
    const char* nextP = NextCharacter(p, isLead);
    const char* nextQ = NextCharacter(q, isLead);
    if (nextP - p != nextQ - q) break;  // a two-byte character never equals a single byte
    if (nextP - p == 2) {
      if (p[0] != q[0] || p[1] != q[1]) break;
    } else if (FoldAsciiCase(static_cast<unsigned char>(*p)) != FoldAsciiCase(static_cast<unsigned char>(*q))) {
      break;
    }
    p = nextP;
    q = nextQ;
  }
  *a = p;
  *b = q;
}
