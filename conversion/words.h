// The words that a text writes, learned from its start, for --dehyphenate: whether the text
// writes a word split by a hyphen at a line end with that hyphen ("user-friendly") or without it
// ("example").
//
// What it keeps: a fingerprint (64 bits) of each word of letters that it meets ("example") and
// of each pair of such words written with one hyphen between them ("user-friendly", and in
// "run-time-checked" both "run-time" and "time-checked"). A word is a run of letters (general
// category L*) and soft hyphens, which it is compared without, as its ASCII letters are without
// case; its length is its units, soft hyphens counted. Its bounds: it looks at the first
// kLearnedUnits units of a text, keeps at most kMaxFingerprints fingerprints (8 bytes each, in a
// table of twice that), and a word of more than kMaxWordUnits units is neither learned nor asked
// about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/encoding.h"
#include "conversion/profile.h"

namespace unwrap {

// The text's start that the words are learned from: the units that its profile is learned from.
inline constexpr size_t kLearnedUnits = kProfileUnits;
inline constexpr size_t kMaxFingerprints = 16 * 1024;
inline constexpr size_t kMaxWordUnits = 64;

// What the text's words say of a hyphen at a joined line end.
enum class Split {
  kUndecided,  // the text writes neither form, or both: the letter rule decides
  kKeep,       // it writes the two parts with the hyphen between them
  kDrop,       // it writes them as one word
};

// The word that starts the `n` units at `s` of a text in `encoding`: how many units they take,
// and whether a character that is no part of a word follows them among the `n` (it ends there).
struct LeadingWord {
  size_t units;
  bool ended;
};
LeadingWord LeadingLetters(const unsigned char* s, size_t n, Encoding encoding);

class TextWords {
 public:
  // Knows no word: every question is undecided.
  TextWords() = default;

  // Learns the words of the first kLearnedUnits units of the `n` bytes at `s`, a text in `encoding`
  // from its first byte or from a line's start.
  void Learn(const unsigned char* s, size_t n, Encoding encoding);

  bool Empty() const { return count_ == 0; }

  // A hyphen ends a line after the `left_n` units at `left` and the next line starts with the
  // `right_n` units at `right`, in `encoding`. The left part is the word that ends `left`; the
  // right part the word that starts `right`. `left_whole`: `left` starts where the line's text
  // starts; `right_whole`: the right part ends within `right` or at the text's end. A part that
  // reaches an end of its units that is not whole is longer than looked at: undecided.
  Split Decide(const unsigned char* left, size_t left_n, bool left_whole,
               const unsigned char* right, size_t right_n, bool right_whole,
               Encoding encoding) const;

 private:
  void Add(uint64_t fingerprint);
  bool Has(uint64_t fingerprint) const;

  std::vector<uint64_t> slots_;  // open addressing; 0 is an empty slot
  size_t count_ = 0;
};

}  // namespace unwrap
