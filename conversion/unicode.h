// The few properties of characters that the paragraph join looks at.
#pragma once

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

}  // namespace unwrap
