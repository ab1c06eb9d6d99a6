// The few properties of characters that the paragraph join looks at.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unwrap {

// Stands for "no character": bytes that are not well-formed UTF-8, a lone surrogate.
inline constexpr char32_t kNoChar = 0xFFFFFFFF;

// General category L* (any letter).
bool IsLetter(char32_t c);
// General category Ll (a lowercase letter).
bool IsLowercase(char32_t c);
// The scripts written without spaces between words: CJK ideographs, kana, bopomofo, their
// punctuation and full-width forms; not Hangul, which puts spaces.
bool IsCjk(char32_t c);
// East Asian wide and full-width characters, which a terminal or a fixed-width font sets in two
// columns: CJK, kana, Hangul, full-width forms and most emoji.
bool IsWide(char32_t c);

// A later byte of a UTF-8 sequence.
inline constexpr bool IsContinuation(uint32_t u) { return u >= 0x80 && u <= 0xBF; }

// The bytes that a well-formed UTF-8 sequence with this first byte has; 0 for any other byte.
inline constexpr size_t Utf8Length(uint32_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character of exactly the `n` bytes at `s` when they are one well-formed UTF-8 sequence.
inline char32_t DecodeUtf8(const uint32_t* s, size_t n) {
  if (n == 0 || Utf8Length(s[0]) != n) return kNoChar;
  if (n == 1) return s[0];
  // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
  uint32_t low = 0x80;
  uint32_t high = 0xBF;
  if (s[0] == 0xE0) low = 0xA0;
  if (s[0] == 0xED) high = 0x9F;
  if (s[0] == 0xF0) low = 0x90;
  if (s[0] == 0xF4) high = 0x8F;
  if (s[1] < low || s[1] > high) return kNoChar;
  char32_t c = s[0] & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if (!IsContinuation(s[i])) return kNoChar;
    c = (c << 6) | (s[i] & 0x3F);
  }
  return c;
}

}  // namespace unwrap
