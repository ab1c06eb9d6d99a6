#include "conversion/profile.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "conversion/unicode.h"
#include "conversion/words.h"

namespace unwrap {
namespace {

// A printed line of a PDF's text ends within kPrintedSpread columns of the commonest end, at
// most kWidestPrinted.
constexpr size_t kWidestPrinted = 150;
constexpr size_t kPrintedSpread = 3;

// The widths that a text's lines allow. A line that a wrapper wrapped at width w reaches no
// further than w, and the next line's first word would not have fitted after it: each such
// pair of lines is for the widths from where the line ends to where that word would have; each
// line is against those that it passes.
class Widths {
 public:
  // A line whose text reaches `column`.
  void AddLine(size_t column) {
    if (column > 0) ++lines_[std::min(column, kWidestWidth + 1)];
  }
  // A line whose text reaches `column`, followed by a line whose first word takes `word`.
  void AddPair(size_t column, size_t word) {
    if (column == 0 || word == 0 || column > kWidestWidth) return;
    ++pairs_[column];
    --pairs_[std::min(column + 1 + word, kWidestWidth + 1)];
    ++ends_[std::min(column + 1 + word, kWidestWidth + 1)];
  }

  // Whether, at `width`, the pairs whose next word would have fitted end anywhere rather than
  // mostly within an eighth of the width, as a wrapper that balances its lines ends them.
  bool Greedy(size_t width) const {
    if (width == 0) return false;
    size_t fitted = 0, just_short = 0;
    for (size_t column = 1; column <= width; ++column) {
      fitted += ends_[column];
      if (column + width / 8 > width) just_short += ends_[column];
    }
    return fitted >= kGreedyPairs && just_short * 10 < fitted * kBalancedTenths;
  }

  // The lines whose text reaches past `column`, a line past kWidestWidth as if just past it.
  size_t Past(size_t column) const {
    size_t n = 0;
    for (size_t c = column + 1; c < lines_.size(); ++c) n += lines_[c];
    return n;
  }

  // The column from kNarrowestWidth to kWidestPrinted that the most lines reach to within
  // kPrintedSpread either side, the narrowest on a tie; 0 where no line reaches one.
  size_t Commonest() const {
    size_t best = 0, most = 0;
    for (size_t column = kNarrowestWidth; column <= kWidestPrinted; ++column) {
      size_t n = 0;
      for (size_t c = column - kPrintedSpread; c <= column + kPrintedSpread; ++c) n += lines_[c];
      if (n > most) best = column, most = n;
    }
    return best;
  }

  // The width from kNarrowestWidth on with the most pairs for it beyond the lines against it,
  // the narrowest on a tie; 0 where none has more for than against.
  size_t Width() const {
    int64_t over = 0;
    for (const uint32_t n : lines_) over += n;
    size_t best = 0;
    int64_t best_margin = 0, pairs = 0;
    for (size_t column = 1; column <= kWidestWidth; ++column) {
      pairs += pairs_[column];
      over -= lines_[column];
      if (column >= kNarrowestWidth && pairs - over > best_margin) {
        best = column, best_margin = pairs - over;
      }
    }
    return best;
  }

 private:
  // Each column's count of pairs for it, less the one before's.
  std::array<int32_t, kWidestWidth + 2> pairs_{};
  // The pairs by the column that the next line's first word would have ended in, the last for
  // all past kWidestWidth.
  std::array<uint32_t, kWidestWidth + 2> ends_{};
  // The lines that reach each column, the last for all past kWidestWidth.
  std::array<uint32_t, kWidestWidth + 2> lines_{};
};

// The character that starts at unit `i` of the `units` at `s`, or kNoChar where none whole does.
char32_t CharAt(const unsigned char* s, size_t i, size_t units, Encoding encoding) {
  const uint32_t u = UnitAt(s, i, encoding);
  if (encoding == Encoding::kBytes) {
    const size_t length = Utf8Length(u);
    if (length == 0 || i + length > units) return kNoChar;
    uint32_t bytes[4] = {};
    for (size_t k = 0; k < length; ++k) bytes[k] = UnitAt(s, i + k, encoding);
    return DecodeUtf8(bytes, length);
  }
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u > 0xDBFF || i + 1 >= units) return kNoChar;
  const uint32_t low = UnitAt(s, i + 1, encoding);
  return low >= 0xDC00 && low <= 0xDFFF ? 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00) : kNoChar;
}

constexpr bool IsBlank(uint32_t u) { return u == ' ' || u == '\t' || u == '\v' || u == '\f'; }

// A line's measures as its units come: its `column` so far, its text's `reach`, its first word
// from `word_from` to `word_to` (0 before it ends), once it has `started`.
struct LineMeasure {
  size_t column = 0, reach = 0, word_from = 0, word_to = 0;
  bool in_word = false, started = false;

  // The first word's columns, at the line's end.
  size_t Word() {
    if (in_word) word_to = column;
    return word_to - word_from;
  }
  // A unit that is `later` in its character, or starts `c` (kNoChar where none whole does).
  void Add(uint32_t u, bool later, char32_t c) {
    // Even a stray later unit is part of a word: a line that starts with it has a first word.
    if (later || !IsBlank(u)) {
      if (!started) word_from = column, in_word = started = true;
    }
    if (later) {
      reach = column;
      return;
    }
    if (IsBlank(u)) {
      if (in_word) word_to = column, in_word = false;
      column = u == '\t' ? column / 8 * 8 + 8 : column + 1;
      return;
    }
    reach = column += c != kNoChar && IsWide(c) ? 2 : 1;
  }
};

}  // namespace

TextProfile ProfileOf(const unsigned char* s, size_t n, Encoding encoding, bool words) {
  const bool bytes = encoding == Encoding::kBytes;
  const size_t units = std::min(n / (bytes ? 1 : 2), kProfileUnits);
  const bool whole = n / (bytes ? 1 : 2) <= kProfileUnits;
  size_t i = 0;
  if (bytes && units >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) i = 3;
  if (!bytes && units >= 1 && UnitAt(s, 0, encoding) == 0xFEFF) i = 1;
  Widths widths, quote_widths;
  size_t lines = 0;
  // For paragraphs_meet: the lines with text; the runs of blank lines between two of them where
  // the later starts with no form feed (a page's start in a PDF's text), and whether such a run
  // has come since the last of them; whether any line starts with a form feed, and this one.
  size_t text_lines = 0, gaps = 0;
  bool in_gap = false, page = false, form_feed = false;
  // The line, and its text past its quote marks; the reaches of the line before.
  LineMeasure line, quoted;
  size_t before = 0, quoted_before = 0;
  // The line's quote marks: its depth, and whether they may go on (a line that starts with >,
  // then > or one blank after each); the depth of the line before; whether the line's first
  // unit is still to come.
  size_t depth = 0, depth_before = 0;
  bool marks = true, mark_blank = true, first = true;
  const auto end_line = [&] {
    if (line.started) {
      if (in_gap && !form_feed) ++gaps;
      ++text_lines;
      in_gap = false;
    } else {
      in_gap = text_lines > 0;
    }
    page |= form_feed;
    form_feed = false;
    widths.AddPair(before, line.Word());
    widths.AddLine(line.reach);
    before = line.reach;
    const size_t word = quoted.Word();
    if (depth > 0) {
      if (depth == depth_before) quote_widths.AddPair(quoted_before, word);
      quote_widths.AddLine(quoted.reach);
    }
    quoted_before = depth > 0 ? quoted.reach : 0;
    depth_before = depth;
    line = quoted = LineMeasure();
    depth = 0;
    marks = mark_blank = first = true;
  };
  for (; i < units && lines < kProfileLines; ++i) {
    const uint32_t u = UnitAt(s, i, encoding);
    if (u == '\r' || u == '\n') {
      // CR LF is one line end.
      if (u == '\n' && i > 0 && UnitAt(s, i - 1, encoding) == '\r') continue;
      ++lines;
      end_line();
      continue;
    }
    // The later units of a UTF-8 sequence or of a surrogate pair take no column of their own,
    // and a wide character two.
    const bool later = bytes ? IsContinuation(u) : u >= 0xDC00 && u <= 0xDFFF;
    const char32_t c = later ? kNoChar : CharAt(s, i, units, encoding);
    line.Add(u, later, c);
    const bool starts = first;
    first = false;
    if (starts) form_feed = u == '\f';
    if (marks) {
      if (u == '>' && (depth > 0 || starts)) {
        ++depth;
        mark_blank = false;
        continue;
      }
      if ((u == ' ' || u == '\t') && depth > 0 && !mark_blank) {
        mark_blank = true;
        continue;
      }
      marks = false;
    }
    if (depth > 0) quoted.Add(u, later, c);
  }
  if (whole && i == units && line.column > 0) end_line();
  const size_t width = widths.Width();
  TextProfile profile{width, quote_widths.Width(), false, false, false, nullptr};
  profile.paragraphs_meet =
      text_lines >= 2 && gaps * 32 <= text_lines &&
      (page || (width > 0 && widths.Past(width + width / 20) * 20 >= text_lines));
  // A PDF's lines spread about the printed width, and some hold two printed lines: the width
  // is where most of them end.
  if (profile.paragraphs_meet) profile.width = widths.Commonest();
  // A proportional font filled a PDF's lines: a count of characters says not what fitted.
  profile.greedy = !profile.paragraphs_meet && widths.Greedy(width);
  profile.unwrapped =
      profile.width == 0 && text_lines >= kUnwrappedLines && widths.Past(kNarrowestWidth - 1) == 0;
  if (words) {
    auto learned = std::make_shared<TextWords>();
    learned->Learn(s, n, encoding);
    if (!learned->Empty()) profile.words = std::move(learned);
  }
  return profile;
}

}  // namespace unwrap
