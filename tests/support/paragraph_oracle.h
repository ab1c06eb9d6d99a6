// The paragraph rules, written as plainly as they can be said, over a whole text held in memory:
// the reference that the stream pass must match byte for byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "conversion/encoding.h"
#include "conversion/mode.h"
#include "conversion/paragraphs.h"
#include "conversion/unicode.h"
#include "conversion/words.h"
#include "tests/support/oracle.h"

namespace unwrap::test {

namespace paragraph_oracle {

using Units = std::vector<uint32_t>;

// A joined line loses its `end`; every other line is written back as `text` then `end`, so its
// bytes come out unchanged.
struct Line {
  Units text;  // the line's content
  Units end;   // CR LF, LF, CR, or nothing for a last line without one
};

// Vertical tab and form feed count for blank lines, for indents and before a hyphen, but only
// space and tab are trimmed from line ends or accepted after a marker.
inline bool IsBlank(uint32_t u) { return u == ' ' || u == '\t' || u == '\v' || u == '\f'; }
inline bool IsSpaceOrTab(uint32_t u) { return u == ' ' || u == '\t'; }
inline bool IsDigit(uint32_t u) { return u >= '0' && u <= '9'; }

// The character of one well-formed UTF-8 sequence of exactly units[from, to), or kNoChar.
inline char32_t Utf8Char(const Units& units, size_t from, size_t to) {
  // Needs from < to, because the lead unit is read without a check.
  const size_t n = to - from;
  const uint32_t b0 = units[from];
  size_t length;
  char32_t c;
  if (b0 < 0x80) {
    length = 1, c = b0;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07;
  } else {
    // 0xC0 and 0xC1 could only begin overlong forms and 0xF5 upward would pass U+10FFFF, so they
    // end here with stray continuation bytes.
    return kNoChar;
  }
  if (n != length) return kNoChar;
  for (size_t i = from + 1; i < to; ++i) {
    if (units[i] < 0x80 || units[i] > 0xBF) return kNoChar;
    // E2 80 93 runs 0x2, 0x80, 0x2013: each step makes room for six more bits.
    c = c << 6 | (units[i] & 0x3F);
  }
  // No overlong form, no surrogate, nothing past U+10FFFF.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  // `least` is indexed by length, so entry 0 is filler. E0 9F BF decodes to 0x7FF, below least[3],
  // and is refused.
  if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return kNoChar;
  return c;
}

// The characters of units[from, to), each with the units it takes: in UTF-8 a well-formed
// sequence or else one unit of kNoChar, in UTF-16 a unit or a surrogate pair.
inline std::vector<std::pair<char32_t, size_t>> CharsOf(const Units& u, size_t from, size_t to,
                                                        bool utf16) {
  std::vector<std::pair<char32_t, size_t>> chars;
  for (size_t i = from; i < to;) {
    char32_t c = kNoChar;
    size_t n = 1;
    if (utf16) {
      if (u[i] < 0xD800 || u[i] > 0xDFFF) {
        c = u[i];
      } else if (u[i] < 0xDC00 && i + 1 < to && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((u[i] - 0xD800) << 10) + (u[i + 1] - 0xDC00);
        n = 2;
      }
    } else {
      for (size_t k = 1; k <= 4 && i + k <= to && c == kNoChar; ++k) {
        c = Utf8Char(u, i, i + k);
        if (c != kNoChar) n = k;
      }
    }
    chars.push_back({c, n});
    i += n;
  }
  return chars;
}

// Letters and soft hyphens make words.
inline bool IsWordChar(char32_t c) { return c == 0xAD || IsLetter(c); }

// A word as the text's words compare it: its letters, ASCII ones in lowercase.
inline std::u32string Folded(const std::vector<std::pair<char32_t, size_t>>& chars, size_t from,
                             size_t to) {
  std::u32string word;
  for (size_t k = from; k < to; ++k) {
    const char32_t c = chars[k].first;
    if (c != 0xAD) word += c >= 'A' && c <= 'Z' ? c + 32 : c;
  }
  return word;
}

// What a text writes: its words of at most kMaxWordUnits units, and the pairs of them with one
// hyphen (ASCII or U+2010) between them, "a-b".
struct Words {
  std::set<std::u32string> one;
  std::set<std::u32string> two;
  bool Empty() const { return one.empty() && two.empty(); }
};

// The words of a text's first `count` units (all of it where it has no more); a word that the
// bound cuts is not learned.
inline Words LearnedWords(const Units& units, size_t count, bool utf16) {
  const auto chars = CharsOf(units, 0, units.size(), utf16);
  struct Run {
    size_t first, last;  // chars
    size_t units;
    size_t end;  // the unit past the char after it, or past the text
  };
  std::vector<Run> runs;
  size_t at = 0;
  for (size_t k = 0; k < chars.size();) {
    if (!IsWordChar(chars[k].first)) {
      at += chars[k++].second;
      continue;
    }
    Run run{k, k, 0, 0};
    while (k < chars.size() && IsWordChar(chars[k].first)) run.units += chars[k++].second;
    run.last = k;
    at += run.units;
    run.end = k < chars.size() ? at + chars[k].second : at;
    runs.push_back(run);
  }
  Words words;
  const auto learned = [&](const Run& r) {
    return r.units <= kMaxWordUnits && r.end <= count &&
           (r.last < chars.size() || count == units.size());
  };
  for (size_t r = 0; r < runs.size(); ++r) {
    if (!learned(runs[r])) continue;
    words.one.insert(Folded(chars, runs[r].first, runs[r].last));
    if (r == 0) continue;
    const Run& before = runs[r - 1];
    const char32_t between = chars[before.last].first;
    if (before.units <= kMaxWordUnits && before.last + 1 == runs[r].first &&
        (between == '-' || between == 0x2010)) {
      words.two.insert(Folded(chars, before.first, before.last) + U"-" +
                       Folded(chars, runs[r].first, runs[r].last));
    }
  }
  return words;
}

class Rules {
 public:
  // `quote`: the rules of the text's quoted lines past their marks, by their own width; these
  // where none.
  Rules(bool utf16, bool dehyphenate, size_t width, const Words* words = nullptr,
        bool paragraphs_meet = false, const Rules* quote = nullptr, bool greedy = false)
      : quote_(quote),
        utf16_(utf16),
        dehyphenate_(dehyphenate),
        wrapped_(width - width / 5),
        words_(words),
        width_(width),
        short_(greedy ? width : width / 2),
        stopped_(greedy ? width : width * 7 / 10),
        meet_(paragraphs_meet),
        greedy_(greedy && width > 0) {}

  // The first character of `text` and how many units it takes (kNoChar and 1 where none).
  char32_t FirstChar(const Units& text, size_t* length) const {
    *length = 1;
    if (text.empty()) return kNoChar;
    // Surrogate pairs are not combined, so a character past U+FFFF reads as kNoChar here, while
    // UTF-8 yields its code point.
    if (utf16_) return IsSurrogate(text[0]) ? kNoChar : text[0];
    // The lead byte fixes the length, so at most one n can succeed.
    for (size_t n = 1; n <= 4 && n <= text.size(); ++n) {
      const char32_t c = Utf8Char(text, 0, n);
      if (c != kNoChar) {
        *length = n;
        return c;
      }
    }
    return kNoChar;
  }

  // The character that ends text[0, to).
  char32_t LastChar(const Units& text, size_t to) const {
    if (to == 0) return kNoChar;
    if (utf16_) return IsSurrogate(text[to - 1]) ? kNoChar : text[to - 1];
    // Tries ever longer endings until one is a whole sequence: for 41 C2 AD, n = 1 fails on AD and
    // n = 2 gives U+00AD.
    for (size_t n = 1; n <= 4 && n <= to; ++n) {
      const char32_t c = Utf8Char(text, to - n, to);
      if (c != kNoChar) return c;
    }
    return kNoChar;
  }

  bool IsBlankLine(const Line& line) const {
    for (const uint32_t u : line.text) {
      if (!IsBlank(u)) return false;
    }
    return true;
  }

  // The line without the spaces and tabs that end it, at most kMaxTrailingBlanks of them.
  Units WithoutItsEnd(const Line& line) const {
    Units text = line.text;
    // Blanks beyond the limit stay in the text, so a rule or a final hyphen followed by more of
    // them is not recognised as one.
    for (size_t i = 0; i < kMaxTrailingBlanks && !text.empty() && IsSpaceOrTab(text.back()); ++i) {
      text.pop_back();
    }
    return text;
  }

  bool IsRuleLine(const Line& line) const {
    const Units text = WithoutItsEnd(line);
    if (text.size() < 3 || text.size() > kMaxRuleLength) return false;
    const std::u32string rule_chars = U"=-*_~#`";
    if (rule_chars.find(static_cast<char32_t>(text[0])) == std::u32string::npos) return false;
    for (const uint32_t u : text) {
      if (u != text[0]) return false;
    }
    return true;
  }

  // "# Head" is a heading; "#Head" and seven hashes are not. A bare "###" fails here but is caught
  // as a rule line.
  bool IsHeading(const Line& line) const {
    size_t hashes = 0;
    while (hashes < line.text.size() && line.text[hashes] == '#') ++hashes;
    return hashes >= 1 && hashes <= 6 && hashes < line.text.size() &&
           IsSpaceOrTab(line.text[hashes]);
  }

  // Whether the line starts as a plain table's rule: a run of two or more - or = (no longer
  // than a rule), then blanks (no more than a line may end with), then - or =.
  bool BeginsAsTableRule(const Line& line) const {
    const Units& t = line.text;
    if (t.empty() || (t[0] != '-' && t[0] != '=')) return false;
    size_t run = 0;
    while (run < t.size() && t[run] == t[0]) ++run;
    size_t blanks = run;
    while (blanks < t.size() && IsSpaceOrTab(t[blanks])) ++blanks;
    return run >= 2 && run <= kMaxRuleLength && blanks > run &&
           blanks - run <= kMaxTrailingBlanks && blanks < t.size() &&
           (t[blanks] == '-' || t[blanks] == '=');
  }

  // A plain table's rule: runs of - or = with blanks between them, and nothing else.
  bool IsTableRule(const Line& line) const {
    if (!BeginsAsTableRule(line)) return false;
    for (const uint32_t u : line.text) {
      if (u != '-' && u != '=' && !IsSpaceOrTab(u)) return false;
    }
    return true;
  }

  bool IsOwnLine(const Line& line) const {
    const bool quoted = !line.text.empty() && line.text[0] == '>';
    const bool table_row = !line.text.empty() && line.text[0] == '|';
    const bool separator = line.text == Units{'%'};  // between the sayings of fortune's files
    return quoted || table_row || separator || IsRuleLine(line) || IsHeading(line) ||
           IsTableRule(line);
  }

  // Whether the line's words stand in columns: past the gap after its first word, the runs of
  // spaces and tabs between its words (a tab as eight), those after . ! ? ) " ' left out,
  // differ by two or more, as justified text never pads them.
  // Only the first kMeasuredUnits units of the text are looked at.
  bool InColumns(const Line& line) const {
    const std::vector<size_t> gaps = GapsOf(line);
    size_t narrowest = SIZE_MAX, widest = 0;
    for (size_t g = 1; g < gaps.size(); ++g) {
      if (gaps[g] == 0) continue;
      narrowest = std::min(narrowest, gaps[g]);
      widest = std::max(widest, gaps[g]);
    }
    return widest != 0 && widest >= narrowest + 2;
  }

  // Whether indented line a passes the text's width though the blank after its first word comes
  // within it, and no gap of it past the first (nor one after . ! ? ) " ') is two blanks or more:
  // no wrapper wrapped it, or it would have broken it there. Not where paragraphs meet.
  // Only the first kMeasuredUnits units of the text are looked at.
  bool PassesWidth(const Line& a) const {
    if (width_ == 0 || meet_ || IndentOf(a) == 0) return false;
    const Units t = Measured(a);
    size_t word = std::min(IndentOf(a), t.size());
    if (ColumnOf(t, t.size()) <= width_) return false;
    while (word < t.size() && !IsSpaceOrTab(t[word])) ++word;
    if (word == t.size() || ColumnOf(t, word) > width_) return false;
    const std::vector<size_t> gaps = GapsOf(a);
    for (size_t g = 1; g < gaps.size(); ++g) {
      if (gaps[g] > 1) return false;
    }
    return true;
  }

  // The runs of spaces and tabs between the words of the line's text past its indent (a tab as
  // eight), 0 for one after . ! ? ) " ', which is not measured.
  std::vector<size_t> GapsOf(const Line& line) const {
    const Units measured = Measured(line);
    const Units t(
        measured.begin() + static_cast<ptrdiff_t>(std::min(IndentOf(line), measured.size())),
        measured.end());
    std::vector<size_t> gaps;
    for (size_t i = 0; i < t.size();) {
      if (!IsSpaceOrTab(t[i])) {
        ++i;
        continue;
      }
      size_t width = 0;
      const size_t from = i;
      for (; i < t.size() && IsSpaceOrTab(t[i]); ++i) width += t[i] == '\t' ? 8 : 1;
      const std::u32string sentence_ends = U".!?)\"'";
      if (from > 0 && i < t.size() &&
          sentence_ends.find(static_cast<char32_t>(t[from - 1])) == std::u32string::npos) {
        gaps.push_back(width);
      } else if (from > 0 && i < t.size()) {
        gaps.push_back(0);  // a gap, not measured
      }
    }
    return gaps;
  }

  // The line's column gaps: the runs of two blanks or more, or with a tab, after a word that
  // ends no sentence, in its first kMeasuredUnits units past the indent; each as the column
  // where it starts and the column of the word after it, where a table's column starts.
  std::vector<std::pair<size_t, size_t>> ColumnGaps(const Line& line) const {
    const Units t = Measured(line);
    const size_t indent = std::min(IndentOf(line), t.size());
    const std::u32string sentence_ends = U".!?)\"'";
    std::vector<std::pair<size_t, size_t>> gaps;
    for (size_t i = indent; i < t.size(); ++i) {
      if (IsSpaceOrTab(t[i])) continue;
      size_t k = i;
      bool tab = false;
      for (; k > indent && IsSpaceOrTab(t[k - 1]); --k) tab = tab || t[k - 1] == '\t';
      if (k > indent && (i - k >= 2 || tab) &&
          sentence_ends.find(static_cast<char32_t>(t[k - 1])) == std::u32string::npos) {
        gaps.emplace_back(ColumnOf(t, k), ColumnOf(t, i));
      }
    }
    return gaps;
  }

  // Whether lines a and b stand in a table's columns: a gap of a starts within kFirstColumn
  // columns of its text (a table's first column), a word after a gap starts in one column in
  // both, and a does not end where the text's wrapping ended it (within the width, b's first
  // word not fitting after it), as justified text, padded with the same gaps, does.
  bool LinesUp(const Line& a, const Line& b) const {
    const auto gaps = ColumnGaps(a);
    const size_t from = ColumnOf(a.text, IndentOf(a));
    if (std::none_of(gaps.begin(), gaps.end(),
                     [&](const auto& g) { return g.first < from + kFirstColumn; })) {
      return false;
    }
    const Units measured = Measured(a);
    const size_t reach = ColumnOf(measured, measured.size());
    if (measured.size() - std::min(IndentOf(a), measured.size()) < kMeasuredUnits && width_ != 0 &&
        reach <= width_ && !NextWordFits(a, b)) {
      return false;
    }
    for (const auto& g : gaps) {
      for (const auto& h : ColumnGaps(b)) {
        if (g.second == h.second) return true;
      }
    }
    return false;
  }

  bool HasListMarker(const Line& line) const {
    const Units& t = line.text;
    const auto blank_at = [&](size_t i) { return i < t.size() && IsSpaceOrTab(t[i]); };
    const auto digits_from = [&](size_t i) {
      size_t n = 0;
      while (i + n < t.size() && IsDigit(t[i + n])) ++n;
      return n;
    };
    if (t.empty()) return false;
    size_t length;
    const char32_t first = FirstChar(t, &length);
    if (first == '-' || first == '*' || first == '+' || first == 0x2022 || first == 0x2013 ||
        first == 0x2014) {
      return blank_at(length);
    }
    const size_t digits = digits_from(0);
    if (digits >= 1 && digits <= 9 && digits < t.size() && (t[digits] == '.' || t[digits] == ')')) {
      return blank_at(digits + 1);
    }
    if (t[0] == '(') {
      const size_t inner = digits_from(1);
      if (inner >= 1 && inner <= 9 && 1 + inner < t.size() && t[1 + inner] == ')') {
        return blank_at(inner + 2);
      }
    }
    // One letter of any script, then ")".
    return IsLetter(first) && length < t.size() && t[length] == ')' && blank_at(length + 1);
  }

  // A diff's "--- a/x" (then text after the blanks) or "+++ b/x": a line that starts a new one.
  bool StartsADiffFile(const Line& line) const {
    const Units& t = line.text;
    if (t.size() < 4 || (t[0] != '-' && t[0] != '+') || t[1] != t[0] || t[2] != t[0] ||
        !IsSpaceOrTab(t[3])) {
      return false;
    }
    if (t[0] == '+') return true;
    size_t blanks = 0;
    while (3 + blanks < t.size() && IsSpaceOrTab(t[3 + blanks])) ++blanks;
    return blanks > kMaxTrailingBlanks || 3 + blanks < t.size();
  }

  // The counts of old and new lines of a hunk's header "@@ -a[,old] +b[,new] @@" that starts
  // the line (a count left out is one), each of at most nine digits; nothing where it is none.
  std::optional<std::pair<uint64_t, uint64_t>> HunkCounts(const Line& line) const {
    const Units& t = line.text;
    size_t i = 0;
    const auto see = [&](uint32_t u) { return i < t.size() && t[i] == u ? (++i, true) : false; };
    const auto number = [&](uint64_t* value) {
      size_t from = i;
      uint64_t v = 0;
      while (i < t.size() && IsDigit(t[i])) v = v * 10 + (t[i++] - '0');
      if (value != nullptr) *value = v;
      return i > from && i - from <= 9;
    };
    const auto range = [&](uint64_t& count) {
      count = 1;
      return number(nullptr) && (!see(',') || number(&count));
    };
    uint64_t old_lines = 0, new_lines = 0;
    if (!(see('@') && see('@') && see(' ') && see('-') && range(old_lines) && see(' ') &&
          see('+') && range(new_lines) && see(' ') && see('@') && see('@'))) {
      return std::nullopt;
    }
    return std::pair(old_lines, new_lines);
  }

  // A header's "Name: value" at the margin: an ASCII letter, no blank or ":" to a ":", then a
  // space or tab and a value, in the first kMeasuredUnits units of the line.
  bool IsHeaderLine(const Line& line) const {
    if (line.text.empty() || IndentOf(line) != 0) return false;
    const Units m = Measured(line);
    if (m.empty() || !((m[0] | 0x20) >= 'a' && (m[0] | 0x20) <= 'z')) return false;
    size_t i = 1;
    while (i < m.size() && !IsBlank(m[i]) && m[i] != ':') ++i;
    if (i + 1 >= m.size() || m[i] != ':' || !IsSpaceOrTab(m[i + 1])) return false;
    for (size_t k = i + 2; k < m.size(); ++k) {
      if (!IsSpaceOrTab(m[k])) return true;
    }
    return false;
  }

  // The blanks that start the line.
  size_t IndentOf(const Line& line) const {
    size_t n = 0;
    while (n < line.text.size() && IsBlank(line.text[n])) ++n;
    return n;
  }

  // The line past its indent.
  Line Rest(const Line& line) const {
    Line rest = line;
    rest.text.erase(rest.text.begin(), rest.text.begin() + static_cast<ptrdiff_t>(IndentOf(line)));
    return rest;
  }

  // The quote marks that start the line: ">", each with one space or tab after it or not, as
  // often as they come. Gives their number (the quote's depth) and their length in units.
  size_t QuoteMarks(const Line& line, size_t* length) const {
    const Units& t = line.text;
    size_t i = 0, depth = 0;
    while (i < t.size() && t[i] == '>') {
      ++depth, ++i;
      if (i < t.size() && IsSpaceOrTab(t[i])) ++i;
    }
    *length = i;
    return depth;
  }

  // The line past its quote marks.
  Line Quoted(const Line& line) const {
    size_t length;
    QuoteMarks(line, &length);
    Line rest = line;
    rest.text.erase(rest.text.begin(), rest.text.begin() + static_cast<ptrdiff_t>(length));
    return rest;
  }

  // What of a line goes on after a joined line end: past its quote marks and its indent.
  Line Continued(const Line& line) const {
    size_t length;
    return QuoteMarks(line, &length) > 0 ? Rest(Quoted(line)) : Rest(line);
  }

  // The column that text[0, to) reaches: a tab goes to the next multiple of 8, a wide
  // character (IsWide) takes two, every other character one; a unit that starts no whole
  // character among them takes one, but the later units of a sequence or pair.
  size_t ColumnOf(const Units& text, size_t to) const {
    size_t column = 0;
    for (size_t i = 0; i < to;) {
      const uint32_t u = text[i];
      size_t length = 1;
      char32_t c = kNoChar;
      if (!utf16_) {
        length = u < 0x80 ? 1 : u >= 0xC2 && u <= 0xDF ? 2 : u >= 0xE0 && u <= 0xEF ? 3 : 4;
        if (i + length <= to) c = Utf8Char(text, i, i + length);
      } else if (u >= 0xD800 && u <= 0xDBFF) {
        length = 2;
        if (i + 1 < to && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
          c = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        }
      } else if (!IsSurrogate(u)) {
        c = u;
      }
      if (c == kNoChar) {
        const bool later = utf16_ ? u >= 0xDC00 && u <= 0xDFFF : u >= 0x80 && u <= 0xBF;
        column += later ? 0 : 1;
        ++i;
      } else {
        column = c == '\t' ? column / 8 * 8 + 8 : column + (IsWide(c) ? 2 : 1);
        i += length;
      }
    }
    return column;
  }

  // What tells an indented line's width: its text past the indent up to its trailing blanks,
  // its first kMeasuredUnits units at most.
  Units Measured(const Line& line) const {
    const Units text = WithoutItsEnd(line);
    const size_t indent = std::min(IndentOf(line), text.size());
    return Units(text.begin(), text.begin() + static_cast<ptrdiff_t>(
                                                  std::min(text.size(), indent + kMeasuredUnits)));
  }

  // The column of the line's second word (a list item's text, a tag's definition), or 0 where
  // it has none before the wrapped column.
  size_t HangOf(const Line& line) const {
    const Units t = Measured(line);
    size_t i = IndentOf(line);
    while (i < t.size() && !IsBlank(t[i])) ++i;
    const size_t word_end = i;
    while (i < t.size() && IsBlank(t[i])) ++i;
    if (i == word_end || i >= t.size()) return 0;
    const size_t column = ColumnOf(t, i);
    return column < wrapped_ ? column : 0;
  }

  // The column of the line's second word where three blanks or more, or a tab, set it off from
  // the first (a tag and its text), or 0 where it has none before the wrapped column.
  size_t TagOf(const Line& line) const {
    const Units t = Measured(line);
    size_t i = IndentOf(line);
    while (i < t.size() && !IsBlank(t[i])) ++i;
    const size_t word_end = i;
    bool tab = false;
    for (; i < t.size() && IsBlank(t[i]); ++i) tab = tab || t[i] == '\t';
    if (i >= t.size() || (i - word_end < 3 && !tab)) return 0;
    const size_t column = ColumnOf(t, i);
    return column < wrapped_ ? column : 0;
  }

  // Whether line a is justified prose: it reaches the width, and two spaces or more stand
  // between two of its words (its first kMeasuredUnits units past the indent) where the first
  // ends no sentence.
  bool JustifiedProse(const Line& a) const {
    const Units measured = Measured(a);
    if (width_ == 0 || ColumnOf(measured, measured.size()) < width_) return false;
    const Units t(measured.begin() + static_cast<ptrdiff_t>(std::min(IndentOf(a), measured.size())),
                  measured.end());
    const std::u32string stops = U".!?)\"'";
    for (size_t i = 1; i + 2 < t.size(); ++i) {
      if (t[i] != ' ' || t[i + 1] != ' ') continue;
      size_t j = i + 2;
      while (j < t.size() && t[j] == ' ') ++j;
      if (!IsBlank(t[i - 1]) &&
          stops.find(static_cast<char32_t>(t[i - 1])) == std::u32string::npos && j < t.size() &&
          !IsBlank(t[j])) {
        return true;
      }
      i = j;
    }
    return false;
  }

  // Where two lines of indented text may be one wrapped paragraph: the first reaches the column
  // that wrappers wrap past, and neither line is shaped like code there.
  bool WrappedPair(const Line& a, const Line& b) const {
    const Units measured = Measured(a);
    if (wrapped_ == 0 || ColumnOf(measured, measured.size()) < wrapped_) return false;
    const Units text = WithoutItsEnd(a);
    const std::u32string code_ends = U";{}[(\\";
    if (code_ends.find(static_cast<char32_t>(text.back())) != std::u32string::npos &&
        !JustifiedProse(a)) {
      return false;
    }
    const auto starts_as_code = [&](const Line& l) {
      const Units r = Rest(l).text;
      const auto starts = [&](const char* s) {
        for (size_t i = 0; s[i] != 0; ++i) {
          if (i >= r.size() || r[i] != static_cast<unsigned char>(s[i])) return false;
        }
        return true;
      };
      return starts("//") || starts("/*") || starts("#") || starts("$ ");
    };
    // An indented line of code keeps its end, as the one after it does.
    if (IndentOf(a) > 0 && starts_as_code(a)) return false;
    return !starts_as_code(b);
  }

  // Whether line a ends in a whole word: not in one broken at a soft, a typeset or a plain hyphen.
  bool EndsInAWholeWord(const Line& a) const {
    const Units text = WithoutItsEnd(a);
    const size_t n = text.size();
    const Units soft = utf16_ ? Units{0xAD} : Units{0xC2, 0xAD};
    const Units typeset = utf16_ ? Units{0x2010} : Units{0xE2, 0x80, 0x90};
    const auto ends_in = [&](const Units& end) {
      return n >= end.size() && std::equal(end.begin(), end.end(), text.end() - end.size());
    };
    return !ends_in(soft) && !ends_in(typeset) &&
           !(n >= 2 && text[n - 1] == '-' && !IsBlank(text[n - 2]));
  }

  // Whether line a ends before half the text's width (seven tenths where it ends in . ! ? or :;
  // the whole width in a greedy text), not in a word broken at a hyphen, and b's first word (its
  // first kMeasuredUnits units past the indent, a longer one never) would have fitted after it.
  bool EndsShortOfWord(const Line& a, const Line& b) const {
    if (short_ == 0 || !EndsInAWholeWord(a)) return false;
    const Units text = WithoutItsEnd(a);
    const Units measured = Measured(a);
    const size_t reach = ColumnOf(measured, measured.size());
    const std::u32string stops = U".!?:";
    const bool stop = stops.find(static_cast<char32_t>(text.back())) != std::u32string::npos;
    if (reach >= (stop ? stopped_ : short_)) return false;
    return NextWordFits(a, b);
  }

  // Whether b's first word (its first kMeasuredUnits units past the indent, a longer one never)
  // would have fitted after line a within the text's width.
  bool NextWordFits(const Line& a, const Line& b) const {
    const Units measured = Measured(a);
    const size_t reach = ColumnOf(measured, measured.size());
    const Units t = WithoutItsEnd(b);
    const size_t from = std::min(IndentOf(b), t.size());
    size_t to = from;
    while (to < t.size() && to - from < kMeasuredUnits && t[to] != ' ' && t[to] != '\t') ++to;
    if (to - from == kMeasuredUnits) return false;
    const Units word(t.begin() + static_cast<ptrdiff_t>(from),
                     t.begin() + static_cast<ptrdiff_t>(to));
    return reach + 1 + ColumnOf(word, word.size()) <= width_;
  }

  // Whether line b, a list item marked by a number at a's indent, starts with a number that a
  // greedy wrapper carried down from a: a ends in a whole word that the number did not fit
  // after, and is no item marked by a number itself.
  bool CarriedNumber(const Line& a, const Line& b) const {
    const auto numbered = [&](const Line& l) {
      const Units rest = Rest(l).text;
      return !rest.empty() && rest[0] >= '0' && rest[0] <= '9' && HasListMarker(Rest(l));
    };
    if (!greedy_ || !numbered(b) || numbered(a)) return false;
    if (ColumnOf(a.text, IndentOf(a)) != ColumnOf(b.text, IndentOf(b))) return false;
    return EndsInAWholeWord(a) && !EndsShortOfWord(a, b);
  }

  // Whether line a ends a sentence and line b starts one: a's text, among its last eight units
  // past its indent, ends in . ! ? or : and then closing brackets and quotes; b's first character
  // past its indent is a capital or a letter of a script without case.
  bool EndsASentenceBefore(const Line& a, const Line& b) const {
    Units text = WithoutItsEnd(Rest(a));
    if (text.size() > 8) text.erase(text.begin(), text.end() - 8);
    const Units single = utf16_ ? Units{0x2019} : Units{0xE2, 0x80, 0x99};
    const Units dbl = utf16_ ? Units{0x201D} : Units{0xE2, 0x80, 0x9D};
    const auto ends_in = [&](const Units& end) {
      return text.size() >= end.size() &&
             std::equal(end.begin(), end.end(), text.end() - static_cast<ptrdiff_t>(end.size()));
    };
    for (;;) {
      if (!text.empty() && std::u32string(U")]\"'").find(static_cast<char32_t>(text.back())) !=
                               std::u32string::npos) {
        text.pop_back();
      } else if (ends_in(single) || ends_in(dbl)) {
        text.resize(text.size() - single.size());
      } else {
        break;
      }
    }
    if (text.empty() ||
        std::u32string(U".!?:").find(static_cast<char32_t>(text.back())) == std::u32string::npos) {
      return false;
    }
    size_t length;
    const char32_t first = FirstChar(Rest(b).text, &length);
    return first != kNoChar && IsLetter(first) && !IsLowercase(first);
  }

  // Whether the end of line a is joined to line b; `a_begins` where a's own line end before it
  // was kept (or it is the first line).
  bool Joins(const Line& a, const Line& b, bool a_begins) const {
    // Quoted lines join the lines of their own depth by every other rule, on their text past
    // the marks, by the width of the text's quotes; a quote's empty line is a blank line.
    size_t marks_a, marks_b;
    const size_t depth = QuoteMarks(a, &marks_a);
    if (QuoteMarks(b, &marks_b) != depth) return false;
    if (depth > 0) {
      const Line qa = Quoted(a), qb = Quoted(b);
      if (marks_b + IndentOf(qb) > kMaxIndent) return false;
      return (quote_ != nullptr ? *quote_ : *this).Joins(qa, qb, a_begins);
    }
    const auto joinable = [&](const Line& l) { return !IsBlankLine(l) && !IsOwnLine(Rest(l)); };
    if (!joinable(a) || !joinable(b) || (HasListMarker(Rest(b)) && !CarriedNumber(a, b)) ||
        BeginsAsTableRule(Rest(b)) || StartsADiffFile(Rest(b))) {
      return false;
    }
    // Where paragraphs meet, a sentence that ends a line before one that starts the next ends
    // its paragraph.
    if (meet_ && EndsASentenceBefore(a, b)) return false;
    if (EndsShortOfWord(a, b)) return false;
    if (IndentOf(b) > kMaxIndent) return false;
    if (LinesUp(a, b)) return false;
    const size_t from = ColumnOf(a.text, IndentOf(a));
    const size_t to = ColumnOf(b.text, IndentOf(b));
    // Unindented text joins, and so do the lines under an indented first line, but for an
    // indented line in columns.
    if (to == 0 && from == 0) return true;
    if (InColumns(a) || PassesWidth(a)) return false;
    if (to == 0) return a_begins;
    // The lines of an indented paragraph share its indent; a hanging indent reaches a's second
    // word.
    if (to != from && (to < from || to != HangOf(a))) return false;
    // Two tag lines at one indent whose texts start in one column are two entries.
    if (to == from && TagOf(a) != 0 && TagOf(a) == TagOf(b)) return false;
    // One parameter a line, 24 columns in or more, under a call's bracket.
    if (to == from && from >= 24 && WithoutItsEnd(a).back() == ',' && !JustifiedProse(a))
      return false;
    return WrappedPair(a, b);
  }

  // Whether the text's words keep the hyphen that ends text[0, n) before line b, `b_joins` the
  // line after it: true or false where they know the word, nothing where they do not.
  std::optional<bool> WordsKeep(const Units& text, size_t n, const Line& b, bool b_joins) const {
    if (words_ == nullptr || words_->Empty()) return std::nullopt;
    const auto left = CharsOf(text, 0, n - 1, utf16_);
    size_t from = left.size(), left_units = 0;
    while (from > 0 && IsWordChar(left[from - 1].first)) left_units += left[--from].second;
    // b's text as it is written: a soft hyphen that its own joined end drops is not.
    Units right_text = WithoutItsEnd(b);
    const size_t soft = utf16_ ? 1 : 2;
    if (b_joins && right_text.size() >= soft && right_text.back() == 0xAD &&
        (utf16_ || right_text[right_text.size() - 2] == 0xC2)) {
      right_text.resize(right_text.size() - soft);
    }
    const auto right = CharsOf(right_text, 0, right_text.size(), utf16_);
    size_t to = 0, right_units = 0;
    while (to < right.size() && IsWordChar(right[to].first)) right_units += right[to++].second;
    if (left_units > kMaxWordUnits || right_units > kMaxWordUnits) return std::nullopt;
    const std::u32string l = Folded(left, from, left.size()), r = Folded(right, 0, to);
    const bool one = words_->one.count(l + r) > 0, two = words_->two.count(l + U"-" + r) > 0;
    if (one == two) return std::nullopt;
    return two;
  }

  // Line a with its line end joined to line b, `b_joins` the line after it.
  Units Joined(const Line& a, const Line& b, bool b_joins = false) const {
    Units text = WithoutItsEnd(a);
    const size_t n = text.size();
    // A quoted line's marks are none of its text: a "-" alone after them is no hyphen.
    size_t marks = 0;
    QuoteMarks(a, &marks);
    size_t length;
    const char32_t next = FirstChar(b.text, &length);
    const bool soft_hyphen = utf16_ ? n >= 1 && text[n - 1] == 0xAD
                                    : n >= 2 && text[n - 2] == 0xC2 && text[n - 1] == 0xAD;
    const bool typeset_hyphen =
        utf16_ ? n >= 1 && text[n - 1] == 0x2010
               : n >= 3 && text[n - 3] == 0xE2 && text[n - 2] == 0x80 && text[n - 1] == 0x90;
    if (soft_hyphen) {
      text.pop_back();
      if (!utf16_) text.pop_back();
    } else if (typeset_hyphen) {
      // erase, not resize: mingw's GCC 12 sees a false overflow in a resize inlined here.
      if (dehyphenate_) text.erase(text.end() - (utf16_ ? 1 : 3), text.end());
    } else if (n >= 2 + marks && text[n - 1] == '-' && !IsBlank(text[n - 2])) {
      const bool after_letter = IsLetter(LastChar(text, n - 1));
      bool drop = dehyphenate_ && after_letter && IsLowercase(next);
      // Where the text writes the word, its words decide.
      if (dehyphenate_ && after_letter && IsLetter(next)) {
        if (const std::optional<bool> keep = WordsKeep(text, n, b, b_joins)) drop = !*keep;
      }
      if (drop) text.pop_back();
    } else if (!(IsCjk(LastChar(text, n)) && IsCjk(next))) {
      text.push_back(' ');
    }
    return text;
  }

 private:
  static bool IsSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

  const Rules* quote_;
  bool utf16_;
  bool dehyphenate_;
  // The column that a wrapped indented line reaches; 0 in a text without a width.
  size_t wrapped_;
  const Words* words_;
  // The text's width, and the column that a line must reach for its end to join any next word;
  // 0 in a text without a width.
  size_t width_;
  size_t short_;
  size_t stopped_;
  // The text's paragraphs meet without an empty line between them.
  bool meet_;
  bool greedy_;
};

}  // namespace paragraph_oracle

// The paragraph join of a whole text of `encoding`.
// `as_wrapped`: as though the text had a width somewhere, even where nothing in its start was
// wrapped (TextProfile::unwrapped), so that the other rules show on a few short lines.
inline std::string ParagraphOracle(const std::string& input, Encoding encoding, bool dehyphenate,
                                   bool as_wrapped = false) {
  using namespace paragraph_oracle;
  const bool utf16 = encoding != Encoding::kBytes;
  const bool big_endian = encoding == Encoding::kUtf16Be;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(input[i]); };

  // The text as units; a last odd byte of UTF-16 is no unit.
  Units units;
  const size_t unit_size = utf16 ? 2 : 1;
  for (size_t i = 0; i + unit_size <= input.size(); i += unit_size) {
    units.push_back(!utf16       ? byte(i)
                    : big_endian ? byte(i) << 8 | byte(i + 1)
                                 : byte(i) | byte(i + 1) << 8);
  }
  const std::string odd_byte = input.substr(units.size() * unit_size);

  // A byte-order mark is copied, and the first line starts after it.
  const Units mark = utf16 ? Units{0xFEFF} : Units{0xEF, 0xBB, 0xBF};
  size_t start = 0;
  if (units.size() >= mark.size() && std::equal(mark.begin(), mark.end(), units.begin())) {
    start = mark.size();
  }

  std::vector<Line> lines;
  Line line;
  for (size_t i = start; i < units.size(); ++i) {
    if (units[i] == '\n') {
      line.end = {'\n'};
    } else if (units[i] == '\r' && i + 1 < units.size() && units[i + 1] == '\n') {
      line.end = {'\r', '\n'};
      ++i;
    } else if (units[i] == '\r') {
      line.end = {'\r'};
    } else {
      line.text.push_back(units[i]);
      continue;
    }
    lines.push_back(line);
    line = Line();
  }
  if (!line.text.empty()) lines.push_back(line);

  // The text's width, from its first kProfileLines lines among its first kProfileUnits units
  // (a byte-order mark counted); a line that the bound cuts is left out, unless the text ends
  // there. A line that a wrapper wrapped at width w reaches no further than w, and the next
  // line's first word would not have fitted after it: the width is the one from
  // kNarrowestWidth on that the most pairs of lines allow less the lines that pass it, the
  // narrowest on a tie, where more allow it than pass it.
  std::vector<Line> profiled;
  {
    const bool whole = units.size() <= kProfileUnits;
    size_t at = start;
    for (const Line& l : lines) {
      at += l.text.size();
      const bool in = l.end.empty() ? whole : at < kProfileUnits;
      at += l.end.size();
      if (profiled.size() == kProfileLines || !in) break;
      profiled.push_back(l);
    }
  }
  const Rules measure(utf16, dehyphenate, 0);
  // The width of these lines: each with the line after it, where `pair` lets them; and, in
  // `ends`, where each pair's next word would have ended after its line.
  const auto width_of = [&](const std::vector<Line>& ls, const auto& pair,
                            std::vector<size_t>* ends = nullptr) {
    std::vector<size_t> votes(kWidestWidth + 1);
    for (size_t k = 0; k + 1 < ls.size(); ++k) {
      if (!pair(k)) continue;
      Units a = ls[k].text;
      while (!a.empty() && IsBlank(a.back())) a.pop_back();
      const Units& b = ls[k + 1].text;
      size_t from = 0;
      while (from < b.size() && IsBlank(b[from])) ++from;
      size_t to = from;
      while (to < b.size() && !IsBlank(b[to])) ++to;
      const size_t reach = measure.ColumnOf(a, a.size());
      const size_t word = measure.ColumnOf(b, to) - measure.ColumnOf(b, from);
      if (reach == 0 || word == 0) continue;
      for (size_t c = reach; c < reach + 1 + word && c <= kWidestWidth; ++c) ++votes[c];
      if (ends != nullptr && reach <= kWidestWidth) ends->push_back(reach + 1 + word);
    }
    size_t width = 0;
    int64_t margin = 0;
    std::vector<size_t> reaches;
    for (const Line& l : ls) {
      Units t = l.text;
      while (!t.empty() && IsBlank(t.back())) t.pop_back();
      reaches.push_back(measure.ColumnOf(t, t.size()));
    }
    for (size_t c = kNarrowestWidth; c <= kWidestWidth; ++c) {
      int64_t passing = 0;
      for (const size_t reach : reaches) passing += reach > c;
      if (static_cast<int64_t>(votes[c]) - passing > margin) {
        width = c, margin = static_cast<int64_t>(votes[c]) - passing;
      }
    }
    return width;
  };
  std::vector<size_t> word_ends;
  size_t width = width_of(
      profiled, [](size_t) { return true; }, &word_ends);
  std::vector<size_t> reaches;
  for (const Line& l : profiled) {
    Units t = l.text;
    while (!t.empty() && IsBlank(t.back())) t.pop_back();
    reaches.push_back(measure.ColumnOf(t, t.size()));
  }
  // The quotes' width: of their lines' text past the marks, a line with the next of its depth.
  std::vector<Line> quoted(profiled.size());
  std::vector<size_t> depths(profiled.size());
  for (size_t k = 0; k < profiled.size(); ++k) {
    size_t length;
    depths[k] = measure.QuoteMarks(profiled[k], &length);
    if (depths[k] > 0) quoted[k] = measure.Quoted(profiled[k]);
  }
  const size_t quote_width =
      width_of(quoted, [&](size_t k) { return depths[k] > 0 && depths[k] == depths[k + 1]; });
  // Its paragraphs meet: fewer than one run of blank lines between two lines of text to 32 lines
  // of text, not counting a run before a line that starts with a form feed (a page's start), and
  // a line that starts with a form feed or one line of text in 20 past the width by a twentieth.
  size_t text_lines = 0, gaps = 0, past = 0;
  bool page = false, in_gap = false;
  for (size_t k = 0; k < profiled.size(); ++k) {
    const Units& t = profiled[k].text;
    const bool form_feed = !t.empty() && t[0] == '\f';
    page |= form_feed;
    if (!std::all_of(t.begin(), t.end(), IsBlank)) {
      if (in_gap && !form_feed) ++gaps;
      in_gap = false;
      ++text_lines;
    } else {
      in_gap = text_lines > 0;
    }
    // A line past kWidestWidth counts as reaching just past it.
    if (width > 0 && std::min(reaches[k], kWidestWidth + 1) > width + width / 20) ++past;
  }
  const bool meet = text_lines >= 2 && gaps * 32 <= text_lines && (page || past * 20 >= text_lines);
  // There the width is the column from 60 to 150 that the most lines reach to within 3 either
  // side, the narrowest on a tie (0 where none does).
  if (meet) {
    size_t most = 0;
    width = 0;
    for (size_t c = kNarrowestWidth; c <= 150; ++c) {
      size_t n = 0;
      for (const size_t reach : reaches) n += reach + 3 >= c && reach <= c + 3;
      if (n > most) width = c, most = n;
    }
  }
  // A greedy wrapper ends its lines anywhere where the next word would have fitted; one that
  // balances its lines, mostly within an eighth of the width. At least kGreedyPairs such lines,
  // fewer than kBalancedTenths tenths of them near the width.
  size_t fitted = 0, just_short = 0;
  for (const size_t end : word_ends) {
    fitted += end <= width;
    just_short += end <= width && width - end < width / 8;
  }
  // A PDF's lines, set in a proportional font, say not what fitted.
  const bool greedy =
      !meet && width > 0 && fitted >= kGreedyPairs && just_short * 10 < fitted * kBalancedTenths;
  // A text without a width whose start holds kUnwrappedLines lines of text or more, none of
  // them as long as kNarrowestWidth, was never wrapped: no line end of it joins.
  const bool unwrapped =
      !as_wrapped && width == 0 && text_lines >= kUnwrappedLines &&
      std::all_of(reaches.begin(), reaches.end(), [](size_t r) { return r < kNarrowestWidth; });
  // --dehyphenate learns the words of the text's start.
  const Words words =
      dehyphenate ? LearnedWords(units, std::min(units.size(), kLearnedUnits), utf16) : Words{};
  const Rules quote_rules(utf16, dehyphenate, quote_width, &words, meet);
  const Rules rules(utf16, dehyphenate, width, &words, meet, &quote_rules, greedy);

  // There a page's end, the LF of a line with text past its quote marks, an empty line's LF and
  // the form feed that starts the next line, is one line end, joined or kept as any.
  if (meet) {
    std::vector<Line> paged;
    for (size_t k = 0; k < lines.size(); ++k) {
      paged.push_back(lines[k]);
      const Line& l = paged.back();
      size_t marks;
      rules.QuoteMarks(l, &marks);
      const bool text = std::any_of(l.text.begin() + static_cast<ptrdiff_t>(marks), l.text.end(),
                                    [](uint32_t u) { return !IsBlank(u); });
      if (!text || l.end != Units{'\n'} || k + 2 >= lines.size() || !lines[k + 1].text.empty() ||
          lines[k + 1].end != Units{'\n'} || lines[k + 2].text.empty() ||
          lines[k + 2].text[0] != '\f') {
        continue;
      }
      paged.back().end = {'\n', '\n', '\f'};
      lines[k + 2].text.erase(lines[k + 2].text.begin());
      ++k;
      // A form feed that ends the text leaves no line after it.
      if (lines[k + 1].text.empty() && lines[k + 1].end.empty()) ++k;
    }
    lines = std::move(paged);
  }

  // The lines of a fenced block of code: from a line that starts, past its indent, with three
  // or more ` or ~ to one that starts with at least as many of the same, both included, while
  // they start within kFenceUnits of the opening line's start.
  // A line that starts so, outside a block, starts a new line, and opens a block where at
  // most one word follows its run, and that word is no {directive}.
  std::vector<bool> fenced(lines.size()), fence_begins(lines.size());
  bool open = false;
  uint32_t fence_unit = 0;
  size_t fence_n = 0, fence_at = 0, fence_indent = 0, fence_depth = 0, at = 0;
  // A signature: its "-- " line (then only spaces and tabs, at most kMaxTrailingBlanks) and
  // at most 8 lines after it, to a blank line, each a line of its own; a fence waits meanwhile.
  bool signing = false;
  size_t signed_lines = 0;
  // A diff's lines: a hunk's, from a header "@@ -a,old +b,new @@" at the margin outside a fenced
  // block, for `old` lines of " " or "-" and `new` of " " or "+", and "\" lines ("\ No newline
  // at end of file"); an empty line is one of its context lines where it ends within
  // kFenceUnits of the header's start. Git's header: from "diff --git " at the margin outside a
  // fenced block to a blank or quoted line or a hunk's header. A block of headers: from the second
  // line of a paragraph (after a blank line, or the text's start) whose first line is a header's
  // "Name: value", where the second is one too or is indented (not past kMaxIndent), outside a
  // fenced block and a PDF's text, to a blank or quoted line. Each is a line of its own, and no
  // other rule looks at it.
  bool hunk = false, git = false, block = false;
  uint64_t hunk_old = 0, hunk_new = 0;
  size_t hunk_at = 0;
  const auto starts = [](const Units& t, const std::string& with) {
    return t.size() >= with.size() && std::equal(with.begin(), with.end(), t.begin());
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const Units& text = lines[i].text;
    bool diff_line = false;
    if (hunk) {
      const uint32_t u = text.empty() ? ' ' : text[0];
      const bool in_reach = !text.empty() || at + 2 - hunk_at < kFenceUnits;
      if (u == ' ' && hunk_old > 0 && hunk_new > 0 && in_reach) {
        --hunk_old, --hunk_new, diff_line = true;
      } else if (u == '-' && hunk_old > 0) {
        --hunk_old, diff_line = true;
      } else if (u == '+' && hunk_new > 0) {
        --hunk_new, diff_line = true;
      } else if (u == '\\') {
        diff_line = true;
      }
      hunk = diff_line;
    }
    if (!diff_line && !open && starts(text, "@@ -") && text.size() > 4 && IsDigit(text[4])) {
      diff_line = true;
      git = block = false;
      const auto counts = rules.HunkCounts(lines[i]);
      hunk = counts.has_value();
      if (hunk) std::tie(hunk_old, hunk_new) = *counts;
      hunk_at = at;
    }
    if (!diff_line && git) {
      git = !rules.IsBlankLine(lines[i]) && text[0] != '>';
      diff_line = git;
    }
    if (!diff_line && !open && starts(text, "diff --git ")) diff_line = git = true;
    if (!diff_line && block) {
      block = !rules.IsBlankLine(lines[i]) && text[0] != '>';
      diff_line = block;
    }
    const bool headed = i > 0 && !meet && !fenced[i - 1] &&
                        (i == 1 || rules.IsBlankLine(lines[i - 2])) &&
                        rules.IsHeaderLine(lines[i - 1]);
    const size_t blanks_before = rules.IndentOf(lines[i]);
    if (!diff_line && !open && headed && !rules.IsBlankLine(lines[i]) && text[0] != '>' &&
        (blanks_before > 0 ? blanks_before <= kMaxIndent : rules.IsHeaderLine(lines[i]))) {
      diff_line = block = true;
    }
    if (diff_line) {
      fenced[i] = true;
      signing = false;
      at += lines[i].text.size() + lines[i].end.size();
      continue;
    }
    const Units t = rules.Rest(lines[i]).text;
    size_t blanks = 0;
    while (2 + blanks < t.size() && IsSpaceOrTab(t[2 + blanks])) ++blanks;
    if (t.size() >= 3 && t[0] == '-' && t[1] == '-' && 2 + blanks == t.size() &&
        blanks <= kMaxTrailingBlanks) {
      signing = true;
      signed_lines = 0;
    }
    if (signing) {
      if (rules.IsBlankLine(lines[i]) || signed_lines > 8) {
        signing = false;
      } else {
        ++signed_lines;
        fenced[i] = true;
        at += lines[i].text.size() + lines[i].end.size();
        continue;
      }
    }
    // A fence past a quote's marks holds the lines of its depth, a quote's blank lines too; the
    // indent is counted past the marks.
    size_t marks = 0;
    const size_t depth = rules.QuoteMarks(lines[i], &marks);
    const Line quoted = depth > 0 ? rules.Quoted(lines[i]) : lines[i];
    const size_t indent = rules.ColumnOf(quoted.text, rules.IndentOf(quoted));
    if (open && fence_depth > 0 &&
        (depth != fence_depth || at - fence_at >= kFenceUnits ||
         (!rules.IsBlankLine(quoted) && indent < fence_indent))) {
      open = false;
    } else if (open && fence_depth == 0 &&
               (at - fence_at >= kFenceUnits ||
                (!rules.IsBlankLine(lines[i]) &&
                 rules.ColumnOf(lines[i].text, rules.IndentOf(lines[i])) < fence_indent))) {
      open = false;  // past its reach, or less indented than its opening fence
    }
    const Units rest = rules.WithoutItsEnd(rules.Rest(quoted));
    size_t run = 0;
    while (run < rest.size() && run <= kMaxRuleLength && rest[run] == rest[0]) ++run;
    const bool fence_line =
        (!open || depth == fence_depth) && run >= 3 && (rest[0] == '`' || rest[0] == '~');
    bool two_words = false, word = false;
    for (size_t k = run; k < rest.size(); ++k) {
      const bool blank = IsSpaceOrTab(rest[k]);
      if (!blank && word && IsSpaceOrTab(rest[k - 1])) two_words = true;
      if (!blank && !word && rest[k] == '{')
        two_words = true;  // a directive, whose lines are prose
      word |= !blank;
    }
    if (open) {
      fenced[i] = true;
      if (fence_line && rest[0] == fence_unit && run >= fence_n) open = false;
    } else if (fence_line) {
      fence_begins[i] = true;
      if (!two_words) {
        fenced[i] = open = true;
        fence_unit = rest[0];
        fence_n = run;
        fence_at = at;
        fence_indent = indent;
        fence_depth = depth;
      }
    }
    at += lines[i].text.size() + lines[i].end.size();
  }

  Units out(units.begin(), units.begin() + static_cast<ptrdiff_t>(start));
  bool begins = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A joined line goes on without its indent.
    const Line line = begins ? lines[i] : rules.Continued(lines[i]);
    const bool joins = !unwrapped && i + 1 < lines.size() && !fenced[i] && !fenced[i + 1] &&
                       !fence_begins[i + 1] && rules.Joins(lines[i], lines[i + 1], begins);
    if (joins) {
      const bool next_joins = i + 2 < lines.size() && !fenced[i + 2] && !fence_begins[i + 2] &&
                              rules.Joins(lines[i + 1], lines[i + 2], false);
      const Units joined = rules.Joined(line, rules.Continued(lines[i + 1]), next_joins);
      out.insert(out.end(), joined.begin(), joined.end());
    } else {
      out.insert(out.end(), line.text.begin(), line.text.end());
      out.insert(out.end(), line.end.begin(), line.end.end());
    }
    begins = !joins;
  }

  std::string bytes;
  for (const uint32_t u : out) {
    if (!utf16) {
      bytes += static_cast<char>(u);
    } else if (big_endian) {
      bytes += static_cast<char>(u >> 8);
      bytes += static_cast<char>(u & 0xFF);
    } else {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
  }
  return bytes + odd_byte;
}

// A whole file's joined copy in `mode`, read in `encoding`.
inline std::string ConvertOracle(const std::string& input, Mode mode, Encoding encoding) {
  if (mode == Mode::kJoinEveryLine) return ConvertOracle(input, encoding);
  return ParagraphOracle(input, encoding, mode == Mode::kDehyphenate);
}

// The same in the encoding that a run tells from the input's first bytes.
inline std::string ConvertOracle(const std::string& input, Mode mode) {
  return ConvertOracle(
      input, mode, EncodingOf(reinterpret_cast<const unsigned char*>(input.data()), input.size()));
}

}  // namespace unwrap::test
