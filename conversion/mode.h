// What a run's join does, chosen once per run (JoinKind).
#pragma once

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

}  // namespace unwrap
