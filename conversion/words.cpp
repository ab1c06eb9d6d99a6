#include "conversion/words.h"

#include <algorithm>

#include "conversion/unicode.h"

namespace unwrap {
namespace {

constexpr char32_t kHyphen = '-';
constexpr char32_t kTypesetHyphen = 0x2010;
constexpr char32_t kSoftHyphen = 0xAD;

// One character of a text: its code point (kNoChar where the units are not well formed) and the
// units it takes; `cut` where the units end inside it, which the next units may complete.
struct Char {
  char32_t c;
  size_t units;
  bool cut;
};

size_t UnitSize(Encoding encoding) { return encoding == Encoding::kBytes ? 1 : 2; }

// A unit that only goes on a character: a later byte of UTF-8, a low surrogate.
bool IsTrail(uint32_t u, Encoding encoding) {
  return encoding == Encoding::kBytes ? u >= 0x80 && u <= 0xBF : u >= 0xDC00 && u <= 0xDFFF;
}

// The character at unit i of the `n` units at `s`.
Char CharAt(const unsigned char* s, size_t i, size_t n, Encoding encoding) {
  const uint32_t u = UnitAt(s, i, encoding);
  if (encoding != Encoding::kBytes) {
    if (u < 0xD800 || u > 0xDFFF) return {u, 1, false};
    if (u >= 0xDC00) return {kNoChar, 1, false};
    if (i + 1 == n) return {kNoChar, 1, true};
    const uint32_t low = UnitAt(s, i + 1, encoding);
    if (low < 0xDC00 || low > 0xDFFF) return {kNoChar, 1, false};
    return {0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), 2, false};
  }
  if (u < 0x80) return {u, 1, false};
  size_t length = 0;
  char32_t c = 0;
  if (u >= 0xC2 && u <= 0xDF) {
    length = 2;
    c = u & 0x1F;
  } else if (u >= 0xE0 && u <= 0xEF) {
    length = 3;
    c = u & 0x0F;
  } else if (u >= 0xF0 && u <= 0xF4) {
    length = 4;
    c = u & 0x07;
  } else {
    return {kNoChar, 1, false};
  }
  // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
  uint32_t low = 0x80, high = 0xBF;
  if (u == 0xE0) low = 0xA0;
  if (u == 0xED) high = 0x9F;
  if (u == 0xF0) low = 0x90;
  if (u == 0xF4) high = 0x8F;
  for (size_t k = 1; k < length; ++k) {
    if (i + k == n) return {kNoChar, 1, true};
    const uint32_t b = s[i + k];
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return {kNoChar, 1, false};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, length, false};
}

// Letters, and the soft hyphens that may lie between them, make words.
bool IsWordChar(char32_t c) { return c == kSoftHyphen || IsLetter(c); }

// A word's fingerprint, one character at a time (FNV-1a over code points, ASCII without case).
constexpr uint64_t kFingerprintStart = 0xCBF29CE484222325ull;
constexpr uint64_t Mix(uint64_t f, char32_t c) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  for (int shift = 0; shift < 32; shift += 8) {
    f ^= (c >> shift) & 0xFF;
    f *= 0x100000001B3ull;
  }
  return f;
}
// 0 marks an empty slot.
constexpr uint64_t Final(uint64_t f) { return f == 0 ? 1 : f; }

// The letters of a word as far as `from` in [from, to), their fingerprint mixed into `f`; false
// where they hold a character that is no letter.
bool MixLetters(const unsigned char* s, size_t from, size_t to, Encoding encoding, uint64_t& f) {
  for (size_t i = from; i < to;) {
    const Char ch = CharAt(s, i, to, encoding);
    if (ch.cut || !IsWordChar(ch.c)) return false;
    if (ch.c != kSoftHyphen) f = Mix(f, ch.c);
    i += ch.units;
  }
  return true;
}

}  // namespace

LeadingWord LeadingLetters(const unsigned char* s, size_t n, Encoding encoding) {
  size_t i = 0;
  while (i < n) {
    const Char ch = CharAt(s, i, n, encoding);
    if (ch.cut) return {i, false};
    if (!IsWordChar(ch.c)) return {i, true};
    i += ch.units;
  }
  return {i, false};
}

void TextWords::Learn(const unsigned char* s, size_t n, Encoding encoding) {
  const size_t size = UnitSize(encoding);
  const bool cut_short = n / size > kLearnedUnits;
  const size_t units = std::min(n / size, kLearnedUnits);
  size_t i = 0;
  // The word being read: its fingerprint, its units, and that of it after the word before and
  // one hyphen, where one came between them.
  bool in_word = false, paired = false;
  uint64_t word = 0, pair = 0;
  size_t word_units = 0;
  // After a word and a hyphen: the word's fingerprint, for a pair with the next.
  bool after_hyphen = false;
  uint64_t before_hyphen = 0;
  while (i < units) {
    Char ch = CharAt(s, i, units, encoding);
    // A character that the bound cuts is not looked at; one that the text ends in is no letter.
    if (ch.cut && cut_short) break;
    if (ch.cut) ch = {kNoChar, 1, false};
    i += ch.units;
    if (IsWordChar(ch.c)) {
      if (!in_word) {
        in_word = true;
        paired = after_hyphen;
        word = kFingerprintStart;
        pair = Mix(before_hyphen, kHyphen);
        word_units = 0;
      }
      after_hyphen = false;
      if (ch.c != kSoftHyphen) {
        word = Mix(word, ch.c);
        pair = Mix(pair, ch.c);
      }
      word_units += ch.units;
      continue;
    }
    const bool fits = in_word && word_units <= kMaxWordUnits;
    if (fits) {
      Add(Final(word));
      if (paired) Add(Final(pair));
    }
    after_hyphen = fits && (ch.c == kHyphen || ch.c == kTypesetHyphen);
    before_hyphen = word;
    in_word = false;
  }
  // A word that the text ends in is whole; one cut off by the bound is not.
  if (in_word && !cut_short && i == units && word_units <= kMaxWordUnits) {
    Add(Final(word));
    if (paired) Add(Final(pair));
  }
}

Split TextWords::Decide(const unsigned char* left, size_t left_n, bool left_whole,
                        const unsigned char* right, size_t right_n, bool right_whole,
                        Encoding encoding) const {
  if (count_ == 0) return Split::kUndecided;
  // The left part: from past the last unit that is no letter. Units that `left` starts in the
  // middle of a character with are no part of it.
  size_t start = 0;
  while (!left_whole && start < left_n && IsTrail(UnitAt(left, start, encoding), encoding)) {
    ++start;
  }
  size_t from = start;
  for (size_t i = start; i < left_n;) {
    const Char ch = CharAt(left, i, left_n, encoding);
    i += ch.units;
    if (!IsWordChar(ch.c)) from = i;
  }
  if ((from == start && !left_whole) || from == left_n || left_n - from > kMaxWordUnits) {
    return Split::kUndecided;
  }
  const LeadingWord next = LeadingLetters(right, right_n, encoding);
  if (next.units == 0 || (!next.ended && !right_whole) || next.units > kMaxWordUnits) {
    return Split::kUndecided;
  }
  uint64_t head = kFingerprintStart;
  if (!MixLetters(left, from, left_n, encoding, head)) return Split::kUndecided;
  uint64_t solid = head, compound = Mix(head, kHyphen);
  MixLetters(right, 0, next.units, encoding, solid);
  MixLetters(right, 0, next.units, encoding, compound);
  const bool one_word = Has(Final(solid));
  const bool two_words = Has(Final(compound));
  if (one_word == two_words) return Split::kUndecided;
  return one_word ? Split::kDrop : Split::kKeep;
}

namespace {
constexpr size_t kSlots = 2 * kMaxFingerprints;
static_assert((kSlots & (kSlots - 1)) == 0, "the table's size is a power of two");
size_t SlotOf(uint64_t f) {
  return static_cast<size_t>((f ^ f >> 31) * 0x9E3779B97F4A7C15ull >> 40);
}
}  // namespace

void TextWords::Add(uint64_t fingerprint) {
  if (count_ == kMaxFingerprints) return;
  if (slots_.empty()) slots_.assign(kSlots, 0);
  for (size_t at = SlotOf(fingerprint);; ++at) {
    uint64_t& slot = slots_[at & (kSlots - 1)];
    if (slot == fingerprint) return;
    if (slot == 0) {
      slot = fingerprint;
      ++count_;
      return;
    }
  }
}

bool TextWords::Has(uint64_t fingerprint) const {
  if (slots_.empty()) return false;
  for (size_t at = SlotOf(fingerprint);; ++at) {
    const uint64_t slot = slots_[at & (kSlots - 1)];
    if (slot == fingerprint) return true;
    if (slot == 0) return false;
  }
}

}  // namespace unwrap
