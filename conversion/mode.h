// What a run's join does, chosen once per run, and what that asks of the way the run moves its
// bytes.
#pragma once

#include "conversion/encoding.h"

namespace unwrap {

enum class Mode {
  kJoinEveryLine,  // the block rule: each line end of a 1000-byte block goes, but after a sentence
  kParagraphs,     // the paragraph join: line ends inside a paragraph go, all others stay
  kDehyphenate,    // kParagraphs, and a word's hyphen at a joined line end goes too
};

// The mode that the programs' options choose, in any order: --dehyphenate wins.
constexpr Mode ModeOf(bool paragraphs, bool dehyphenate) {
  return dehyphenate ? Mode::kDehyphenate : paragraphs ? Mode::kParagraphs : Mode::kJoinEveryLine;
}

// What a mode needs of the strategy that carries it; a strategy asks this, never what the join
// does.
enum class Pieces {
  // Each 1000-byte block joins on its own: pieces may be joined anywhere, in any order.
  kIndependentBlocks,
  // One pass over the stream that hands a small state from each piece to the next.
  kCarriedState,
};

constexpr Pieces PiecesOf(Mode mode) {
  switch (mode) {
    case Mode::kJoinEveryLine: return Pieces::kIndependentBlocks;
    case Mode::kParagraphs:
    case Mode::kDehyphenate: return Pieces::kCarriedState;
  }
  return Pieces::kIndependentBlocks;
}

// The join of one full block of a mode of independent blocks: `out` has room for a block and
// may lie at or below `in`; returns the bytes written.
using BlockPass = int (*)(const unsigned char* in, unsigned char* out);
// The one for an input of `encoding`, which its first bytes tell (EncodingOf).
BlockPass BlockPassOf(Mode mode, Encoding encoding);

}  // namespace unwrap
