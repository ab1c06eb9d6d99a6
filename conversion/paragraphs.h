// The paragraph join: one pass over a whole text, fed in pieces of any size, that joins the line
// ends inside paragraphs and keeps blank lines, indented lines, list items, quoted lines, rule
// lines, headings, table rows and fenced code on lines of their own, and an indented line in
// columns keeps its end.
//
// Its state between pieces is small and bounded: no line or paragraph is held. Where a rule looks
// ahead or back it keeps at most this much, and past it:
// - a line's last 4096 spaces and tabs (kMaxTrailingBlanks) are its end: those go when its line
//   end is joined; any before them count as text, so a line ending in more keeps all but the
//   last 4096 of them, and its last character is then a space or tab;
// - a rule line has at most 4096 of its character (kMaxRuleLength); a longer run is text;
// - a line indented by more than 4096 blanks (kMaxIndent) is never joined to the line before;
// - an indented line's width, and whether its words stand in columns, are told by the first 256
//   units of its text (kMeasuredUnits);
// - the text's width is learned from its start before the pass (TextProfile), at most
//   kProfileBytes of it;
// - a fenced block of code holds for the lines that start within 2000 units of its opening
//   line's start (kFenceUnits); a signature for 8 lines after its "-- " line, to a blank line;
// - a diff's hunk holds for the lines that its header counts, an empty line among them only
//   where it ends within kFenceUnits of the header's start; git's header of a file, and a block
//   of "Name: value" headers, to a blank line (or a hunk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/encoding.h"
#include "conversion/profile.h"
#include "conversion/text_join.h"

namespace unwrap {

inline constexpr size_t kMaxTrailingBlanks = 4096;
inline constexpr size_t kMaxRuleLength = 4096;
inline constexpr size_t kMaxIndent = 4096;
inline constexpr size_t kMeasuredUnits = 256;
// Two lines stand in a table's columns only where the first has a gap of two blanks or a tab
// that starts within this many columns of its text's start: a table's first column is narrow.
inline constexpr size_t kFirstColumn = 16;
// A fenced block of code (``` or ~~~ to the fence that closes it) holds for the lines that start
// within this many units (bytes, or 16-bit units of UTF-16) of its opening line's start; later
// lines are text again. A seam is looked for no nearer after a fence line.
inline constexpr size_t kFenceUnits = 2000;

// The column that an indented line's text reaches where a wrapper wrapped it at the text's
// width: wrappers wrap past it, and indented lines that end before it (code, a table, a short
// line) stay apart. A text without a width has none, and its indented lines never join.
constexpr size_t WrappedColumnOf(size_t width) { return width == 0 ? SIZE_MAX : width - width / 5; }
// Half the text's width, or seven tenths of it for a line that ends in . ! ? or : (a
// sentence's or a heading's end): a line that ends before that column, where the next
// line's first word would have fitted, ended there on purpose (a poem's, an address's, a
// paragraph's last line), for wrappers, ragged ones too, fill a line while the next word fits.
// In a text filled greedily (TextProfile::greedy) the whole width: there any line that the next
// word would have fitted after ended on purpose (a tag, an option, a line of code). 0 in a text
// without a width.
constexpr size_t ShortColumnOf(size_t width, bool after_a_stop, bool greedy = false) {
  if (width == 0) return 0;
  if (greedy) return width;
  return after_a_stop ? width * 7 / 10 : width / 2;
}

// The paragraph join's pass (JoinPass): what a later byte may still change is held back, so
// its Finish may always have bytes to write.
class ParagraphPass : public JoinPass {
 public:
  bool Holding() const final { return true; }
};

// A pass over a text of `encoding`, from its first byte (a byte-order mark included), or, not
// `at_start`, from a seam inside it (FindParagraphSeam), where a byte-order mark is text.
// `dehyphenate` also drops the hyphen of a word split across a line end: an ASCII hyphen after
// a letter as the text's words (the profile's) say where they know the word, and before a
// lowercase letter where they do not. `profile` is the whole text's (ProfileOf its start),
// wherever the pass starts.
std::unique_ptr<ParagraphPass> MakeParagraphPass(Encoding encoding, bool dehyphenate,
                                                 const TextProfile& profile, bool at_start = true);

// A seam of a text: the start of a line that follows an empty line, the line ends before it
// complete, and no line that starts as a fence (``` or ~~~) or a hunk's header (@@ -) within
// kFenceUnits before it, as far as they lie from kFenceUnits before `from`, or from `s`, on. A
// pass holds nothing there (the empty line's end is never joined, and no fenced block or hunk
// reaches it), so the join of a text is the join of what lies before a seam, finished there,
// followed by the join of the rest by a pass started there. Returns the first seam p in
// [from, to) among the `n` bytes at `s`, looked for only where p is at least three units from
// `s` and less than `n`, or `to` when there is none. Offsets are in bytes; in UTF-16 `s` starts
// on a unit, `from` and `to` are even.
size_t FindParagraphSeam(const unsigned char* s, size_t from, size_t to, size_t n,
                         Encoding encoding);

// The paragraph join of a whole text in bytes (UTF-8 or an 8-bit encoding) held in memory, by
// the profile of its start.
std::string JoinParagraphs(std::string_view text, bool dehyphenate);
// The same on 16-bit code units in the processor's byte order, as a clipboard holds them.
std::u16string JoinParagraphs(std::u16string_view text, bool dehyphenate);
// The paragraph join of a whole input held in memory, as a run on a file of these bytes joins
// it: in UTF-16 where its first bytes say so (EncodingOf), in bytes otherwise.
std::string JoinParagraphsOfInput(std::string_view input, bool dehyphenate);

}  // namespace unwrap
