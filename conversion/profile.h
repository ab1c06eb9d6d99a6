// What a run learns of its text before it joins it: looked at once, on the text's start, and
// handed to every pass of the run, so that a file, a pipe, each thread's piece, the clipboard
// and both encodings are joined by the same rules.
#pragma once

#include <cstddef>
#include <memory>

#include "conversion/encoding.h"

namespace unwrap {

class TextWords;

// The start of a text that its profile is learned from: its first kProfileLines lines, among
// its first kProfileUnits units (bytes in a byte text, 16-bit units in UTF-16); a line that the
// bound cuts is left out, unless the text ends there.
inline constexpr size_t kProfileUnits = 64 * 1024;
inline constexpr size_t kProfileLines = 1000;
// The bytes of a text's start that its profile needs at most, in any encoding: a run holds its
// join back until it has read them or the text has ended.
inline constexpr size_t kProfileBytes = 2 * kProfileUnits;
// The same in `encoding`.
constexpr size_t ProfileBytesOf(Encoding encoding) {
  return encoding == Encoding::kBytes ? kProfileUnits : 2 * kProfileUnits;
}

// The narrowest and the widest width that a wrapper wraps at; a line longer than the widest
// tells no width.
inline constexpr size_t kNarrowestWidth = 60;
inline constexpr size_t kWidestWidth = 1000;

// What tells a greedy text (TextProfile::greedy): the fewest lines that the next word would have
// fitted after, and the share of them, in tenths, ending near the width, that a balancing
// wrapper's text passes.
inline constexpr size_t kGreedyPairs = 8;
inline constexpr size_t kBalancedTenths = 6;
// The fewest lines of text in a text's start that tell, where none gives a width, that nothing
// in it was wrapped (TextProfile::unwrapped): fewer may be a few lines of one narrow paragraph.
inline constexpr size_t kUnwrappedLines = 8;

struct TextProfile {
  // The column that the text's wrapped lines reach (a tab reaching the next multiple of 8,
  // every other character taking one), where the line after would not have fitted its first
  // word: of the columns from kNarrowestWidth on, the one that the most pairs of lines so fit,
  // less the lines that pass it; 0 where none (a poem, a table, a few short lines). In a PDF's
  // text (paragraphs_meet), whose lines spread about the printed width and may hold two printed
  // lines, the column from kNarrowestWidth to 150 that the most lines end within 3 columns of.
  size_t width = 0;
  // The same for the text of its quoted lines past their marks (">", each with a blank after it
  // or not), from pairs of quoted lines of one depth: a quote keeps the width that its mail
  // was wrapped at, whatever the reply's own. 0 where none.
  size_t quote_width = 0;
  // Its paragraphs meet without an empty line between them, as in text copied out of a PDF:
  // fewer than one run of blank lines to 32 lines of text (a blank line before a form feed
  // is a page's end, not a paragraph's), and a form feed at a page's start or one line in 20
  // past the width by a twentieth, as a proportional font sets lines that a wrapper never does.
  bool paragraphs_meet = false;
  // Whether a wrapper filled the text's lines greedily, each while the next word fitted, so
  // that a line after which the next line's first word would have fitted ended on purpose. A
  // wrapper that balances its lines (fmt) ends many a little short of the width: where more than
  // kBalancedTenths tenths of such lines end within an eighth of the width of it, or fewer than
  // kGreedyPairs show, the text is not greedy. False without a width, and where paragraphs meet.
  bool greedy = false;
  // Whether nothing in it was wrapped: it has no width, and its start holds kUnwrappedLines
  // lines of text or more, none reaching kNarrowestWidth (a poem alone, a list of short lines).
  // No line end of it joins.
  bool unwrapped = false;
  // The words that the text writes (conversion/words.h), where --dehyphenate asks them: learned
  // from its first kProfileUnits units; none where it writes no word or they were not asked for.
  std::shared_ptr<const TextWords> words;
};

// The profile of a text of `encoding` whose first `n` bytes are at `s`: all of it where it is
// shorter than kProfileBytes. A byte-order mark at its start is not counted. Its words are
// learned only where `words` asks for them.
TextProfile ProfileOf(const unsigned char* s, size_t n, Encoding encoding, bool words = false);

}  // namespace unwrap
