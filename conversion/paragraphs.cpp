#include "conversion/paragraphs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "conversion/unicode.h"
#include "conversion/words.h"

// The few steps of the pass that each line takes, kept inline in its loop.
#define UNWRAP_INLINE [[gnu::always_inline]] inline

namespace unwrap {
namespace {

constexpr uint32_t kTab = 9;
constexpr uint32_t kLf = 10;
constexpr uint32_t kVt = 11;
constexpr uint32_t kFf = 12;
constexpr uint32_t kCr = 13;
constexpr uint32_t kSpace = 32;
constexpr uint32_t kByteOrderMark = 0xFEFF;
// The line end that ends a page of a PDF's text, LF, LF, FF: the units of the longest line end.
constexpr size_t kPageEnd = 3;
// Where a line's start is looked at: past its content, and past the piece that has come so far.
constexpr uint32_t kEnd = 0x110000;
constexpr uint32_t kMore = 0x110001;
// The longest start that decides a line: "(" nine digits ")" and a blank.
constexpr size_t kLongestStart = 12;
// The units of a line's start gathered while they do not tell its place yet.
constexpr size_t kHead = 16;
// The units before a hyphen that a line ends in kept for the text's words to tell whether it
// stays (TextWords::Decide): a word's longest part and the character before it, whole.
constexpr size_t kLeftUnits = kMaxWordUnits + 4;
// A line's last units kept for that: a hyphen and those before it.
constexpr size_t kTail = kLeftUnits + 1;
// The last units of a line's text kept to tell how it ends (EndingOf): a hyphen, the letter
// before it (four bytes in UTF-8), and room to spare.
constexpr size_t kWindow = 8;
// The next line's first units that wait while they tell the word that a hyphen before them
// splits: its longest part and the character after it, whole.
constexpr size_t kRightUnits = kMaxWordUnits + 4;
// Of those, the last ones not yet written, which a joined line end may drop: a hyphen, a soft
// hyphen (two bytes in UTF-8) or a typesetter's hyphen (three).
constexpr size_t kUnwritten = 3;

// What a look at the start of a line gives where the piece ends before it tells.
constexpr size_t kUnsure = SIZE_MAX;

constexpr bool IsSpaceOrTab(uint32_t u) { return u == kSpace || u == kTab; }
constexpr bool IsBlank(uint32_t u) { return IsSpaceOrTab(u) || u == kVt || u == kFf; }
constexpr bool IsLineEnd(uint32_t u) { return u == kCr || u == kLf; }
constexpr bool IsRuleUnit(uint32_t u) {
  return u == '=' || u == '-' || u == '*' || u == '_' || u == '~' || u == '#' || u == '`';
}
// A run of three or more of these opens or closes a fenced block of code.
constexpr bool IsFenceUnit(uint32_t u) { return u == '`' || u == '~'; }
// What a plain table's rule line is made of: runs of - or =, blanks between them.
constexpr bool IsTableRuleUnit(uint32_t u) { return u == '-' || u == '=' || u == ' ' || u == '\t'; }
constexpr size_t kShortestFence = 3;
// The lines of a signature after its "-- " line, at most.
constexpr size_t kSignatureLines = 8;
constexpr bool IsDigit(uint32_t u) { return u >= '0' && u <= '9'; }
constexpr bool IsAsciiLetter(uint32_t u) { return (u | 0x20) >= 'a' && (u | 0x20) <= 'z'; }
// Bullet, en dash, em dash.
constexpr bool IsMarkerChar(char32_t c) { return c == 0x2022 || c == 0x2013 || c == 0x2014; }

// How each kind of text stores its units.
struct Bytes {
  static constexpr Encoding kEncoding = Encoding::kBytes;
  static constexpr size_t kSize = 1;
  static constexpr bool kUtf8 = true;
  static uint32_t Load(const unsigned char* p) { return *p; }
  static void Store(unsigned char* p, uint32_t u) { *p = static_cast<unsigned char>(u); }
};
struct Utf16Le {
  static constexpr Encoding kEncoding = Encoding::kUtf16Le;
  static constexpr size_t kSize = 2;
  static constexpr bool kUtf8 = false;
  static uint32_t Load(const unsigned char* p) { return p[0] | uint32_t{p[1]} << 8; }
  static void Store(unsigned char* p, uint32_t u) {
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
  }
};
struct Utf16Be {
  static constexpr Encoding kEncoding = Encoding::kUtf16Be;
  static constexpr size_t kSize = 2;
  static constexpr bool kUtf8 = false;
  static uint32_t Load(const unsigned char* p) { return uint32_t{p[0]} << 8 | p[1]; }
  static void Store(unsigned char* p, uint32_t u) {
    p[0] = static_cast<unsigned char>(u >> 8);
    p[1] = static_cast<unsigned char>(u);
  }
};

// The first CR or LF among the `units` at `s`, or `units`: compares 16 bytes at a time, the
// last few one by one.
template <class Units>
inline size_t FindLineEnd(const unsigned char* s, size_t units) {
  size_t i = 0;
#if defined(__SSE2__)
  if constexpr (Units::kSize == 1) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
    for (; i + 32 <= units; i += 32) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
      const uint32_t found =
          static_cast<uint32_t>(
              _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, cr), _mm_cmpeq_epi8(a, lf)))) |
          static_cast<uint32_t>(
              _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf))))
              << 16;
      if (found != 0) return i + static_cast<size_t>(std::countr_zero(found));
    }
    if (i + 16 <= units) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const uint32_t found = static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, cr), _mm_cmpeq_epi8(a, lf))));
      if (found != 0) return i + static_cast<size_t>(std::countr_zero(found));
      i += 16;
    }
  } else {
    // Each unit as a little-endian load of its two bytes sees it.
    unsigned char cr_bytes[2], lf_bytes[2];
    Units::Store(cr_bytes, kCr);
    Units::Store(lf_bytes, kLf);
    const __m128i cr = _mm_set1_epi16(static_cast<short>(cr_bytes[0] | cr_bytes[1] << 8));
    const __m128i lf = _mm_set1_epi16(static_cast<short>(lf_bytes[0] | lf_bytes[1] << 8));
    for (; i + 8 <= units; i += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
      const uint32_t found = static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(a, lf))));
      if (found != 0) return i + static_cast<size_t>(std::countr_zero(found)) / 2;
    }
  }
#endif
  for (; i < units; ++i) {
    if (IsLineEnd(Units::Load(s + i * Units::kSize))) return i;
  }
  return units;
}

// The line rules: what a line's start says about its place, and what a joined line end does
// with how a line ends. The stream pass below asks them and holds what they look at; none looks
// back past an empty line, so after one the pass holds nothing (FindParagraphSeam).

// What a line's first unit says about it; every rule that looks at a line's start starts here.
enum class Opening : uint8_t {
  kText,     // no rule looks further: plain text
  kBlank,    // a space, tab, VT or FF: an indented or blank line
  kLineEnd,  // an empty line
  kRule,     // = - * _ ~ # `: a rule line, a heading, a list marker, a fence or text
  kQuote,    // >: a quoted line
  kMarker,   // + ( or a digit: a list marker or text
  kLetter,   // an ASCII letter: a list marker when ")" follows, or text
  kWide,     // past ASCII: a marker character or text
  kTable,    // |: a row or rule line of a table
  kPercent,  // %: a separator of fortune's files when alone, or text
  kAt,       // @: the header of a diff's hunk, or text
};

constexpr Opening OpeningOf(uint32_t u) {
  if (u >= 0x80) return Opening::kWide;
  if (IsBlank(u)) return Opening::kBlank;
  if (IsLineEnd(u)) return Opening::kLineEnd;
  if (IsRuleUnit(u)) return Opening::kRule;
  if (u == '>') return Opening::kQuote;
  if (u == '|') return Opening::kTable;
  if (u == '%') return Opening::kPercent;
  if (u == '@') return Opening::kAt;
  if (u == '+' || u == '(' || IsDigit(u)) return Opening::kMarker;
  if (IsAsciiLetter(u)) return Opening::kLetter;
  return Opening::kText;
}

// OpeningOf for each ASCII unit, looked up on every line of the fast path.
constexpr auto kOpenings = [] {
  std::array<Opening, 0x80> table{};
  for (uint32_t u = 0; u < 0x80; ++u) table[u] = OpeningOf(u);
  return table;
}();

UNWRAP_INLINE constexpr Opening OpeningOfUnit(uint32_t u) {
  return u < 0x80 ? kOpenings[u] : Opening::kWide;
}

// What the start of a line says about its place.
// Past a line's indent: the rules look at the rest as at an unindented line's start.
struct LineStart {
  bool decided;
  bool begins;  // a list item or a line of its own: never joined to the line before
  bool own;     // a quoted line, a heading or a rule line: never joined to either side
  bool code;    // text that starts as a line of code does: an indented one stays apart
  char32_t first;
  bool numbered = false;  // a list item marked by a number ("4648. ", "2) ")
};
constexpr LineStart kUndecided{false, false, false, false, kNoChar};
constexpr LineStart Text(char32_t first, bool code = false) {
  return {true, false, false, code, first};
}
constexpr LineStart kListItem{true, true, false, false, kNoChar};
constexpr LineStart kOwnLine{true, true, true, false, kNoChar};

// The lines that start a diff: the header of a hunk ("@@ -1,3 +1,4 @@") and git's first line
// of a file's header ("diff --git a/x b/x"), which hold the lines after them at the margin.
enum class DiffStart : uint8_t { kNone, kHunk, kGit };

// Whether a line is a header's "Name: value" (a mail's, a package's, a copyright file's).
enum class Header : uint8_t { kNo, kYes, kUnsure };

// The start of a hunk's header, and of git's header line.
constexpr char kHunkStart[] = "@@ -";
constexpr char kGitStart[] = "diff --git ";
// A count of a hunk's header has at most this many digits; a longer one heads no hunk.
constexpr size_t kMaxCountDigits = 9;

// A line whose text starts with these two units starts as code does: a comment (// or /*), a
// preprocessor line, a shell prompt.
constexpr bool StartsLikeCode(uint32_t u0, uint32_t u1) {
  return u0 == '#' || (u0 == '/' && (u1 == '/' || u1 == '*')) || (u0 == '$' && u1 == ' ');
}
// A line whose text ends with this unit ends as a statement or a block of code opens, or goes
// on as a macro or a shell command does (\).
constexpr bool EndsLikeCode(uint32_t last) {
  return last == ';' || last == '{' || last == '}' || last == '[' || last == '(' || last == '\\';
}

// Lines of parameters, one a line under a call's opening bracket, stand this many columns in at
// least; an indented paragraph of prose seldom does.
constexpr size_t kParameterIndent = 24;

// A line that starts with `n` units of the rule character `u` and then a space or tab: a list
// item ("-", "*"), a heading (one to six "#"), or undecided: a rule line if only blanks follow.
constexpr LineStart RunBeforeABlank(uint32_t u, size_t n) {
  if (n == 1 && (u == '-' || u == '*')) return kListItem;
  if (u == '#' && n <= 6) return kOwnLine;
  return kUndecided;
}

// A line that is `n` units of the rule character `u`, blanks after them at most.
constexpr LineStart RunAlone(uint32_t u, size_t n) {
  return n >= 3 ? kOwnLine : Text(u, StartsLikeCode(u, kEnd));
}

// How the text of a line ends, as far as a joined line end cares.
enum class Ending { kOther, kSoftHyphen, kTypesetHyphen, kHyphen, kHyphenAfterLetter, kCjk };

// What a joined line end does with the last units of the line before it.
struct Joint {
  size_t dropped;  // of its last units
  bool space;      // put between the two lines
};

// A line that ends in these ends a sentence or heads what follows (ShortColumnOf).
constexpr bool EndsWithAStop(uint32_t u) { return u == '.' || u == '!' || u == '?' || u == ':'; }

// A line whose next line starts with this character starts a sentence there: a capital, or a
// letter of a script without case.
inline bool StartsASentence(char32_t c) { return c != kNoChar && IsLetter(c) && !IsLowercase(c); }

// A blank after these ends a sentence, where typesetters and fmt put one more.
constexpr bool EndsASentence(uint32_t u) {
  return u == '.' || u == '!' || u == '?' || u == ')' || u == '"' || u == '\'';
}

// The runs of blanks between the words of a line's text, fed in order: whether it sets its
// words in columns. Justified text pads its gaps evenly (they differ by one at most, past a
// sentence end by any), so a line whose gaps differ by two or more is aligned columns. The
// gap after the first word is not looked at: a list marker, a tag or an option is padded.
class Gaps {
 public:
  static constexpr size_t kTabWidth = 8;

  UNWRAP_INLINE void Blank(uint32_t u) { run_ += u == kTab ? kTabWidth : 1; }
  UNWRAP_INLINE void Word(uint32_t u) {
    if (run_ != 0) {
      if (gaps_ && !EndsASentence(before_)) {
        narrowest_ = std::min(narrowest_, run_);
        widest_ = std::max(widest_, run_);
      }
      gaps_ = true;
      run_ = 0;
    }
    before_ = u;
  }
  bool Columns() const { return widest_ != 0 && widest_ >= narrowest_ + 2; }
  // Whether every gap looked at is one blank wide, as no justified line pads them.
  bool Single() const { return widest_ <= 1; }

 private:
  size_t run_ = 0;
  uint32_t before_ = 0;
  bool gaps_ = false;  // the first gap has passed
  size_t narrowest_ = SIZE_MAX;
  size_t widest_ = 0;
};

// The columns of a table that a line of kMeasuredUnits units may start: each takes a word's
// unit and a tab, or two blanks.
constexpr size_t kMostColumns = kMeasuredUnits / 2;

template <class Units>
struct LineRules {
  static constexpr size_t kS = Units::kSize;

  static uint32_t Unit(const unsigned char* s, size_t i) { return Units::Load(s + i * kS); }

  // A unit as a character: in 16-bit text every unit but a surrogate is one.
  static char32_t CharOfUnit(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF ? kNoChar : u; }

  // The last character of the `n` units at `s`.
  static char32_t LastChar(const unsigned char* s, size_t n) {
    if (n == 0) return kNoChar;
    if constexpr (!Units::kUtf8) {
      return CharOfUnit(Unit(s, n - 1));
    } else {
      size_t lead = n - 1;
      while (lead > 0 && n - lead < 4 && IsContinuation(Unit(s, lead))) --lead;
      uint32_t bytes[4] = {};
      for (size_t i = lead; i < n; ++i) bytes[i - lead] = Unit(s, i);
      return DecodeUtf8(bytes, n - lead);
    }
  }

  // What the `n` units at `s` say about the line they start, whose first unit is neither a
  // blank nor a rule character. A CR or LF among them ends the line; past them the line
  // `complete`s there or goes on unseen.
  static LineStart Classify(const unsigned char* s, size_t n, bool complete) {
    const auto at = [&](size_t i) -> uint32_t {
      if (i >= n) return complete ? kEnd : kMore;
      const uint32_t u = Unit(s, i);
      return IsLineEnd(u) ? kEnd : u;
    };
    // Whether unit i is the blank after a marker.
    const auto blank_after = [&](size_t i, char32_t first) -> LineStart {
      const uint32_t u = at(i);
      if (u == kMore) return kUndecided;
      return IsSpaceOrTab(u) ? kListItem : Text(first);
    };
    const uint32_t u0 = at(0);
    const Opening opening = OpeningOfUnit(u0);
    if (opening == Opening::kQuote || opening == Opening::kTable) return kOwnLine;
    if (opening == Opening::kPercent) {
      const uint32_t u1 = at(1);
      if (u1 == kMore) return kUndecided;
      return u1 == kEnd ? kOwnLine : Text(u0);
    }
    // The units at i on are `word`'s (a C string), as far as the line shows them.
    const auto spells = [&](size_t i, const char* word) -> std::optional<bool> {
      for (; *word != '\0'; ++i, ++word) {
        const uint32_t u = at(i);
        if (u == kMore) return std::nullopt;
        if (u != static_cast<unsigned char>(*word)) return false;
      }
      return true;
    };
    if (u0 == '+') {
      // "+++ b/x", a diff's new file, starts a new line.
      const std::optional<bool> file = spells(1, "++");
      if (!file) return kUndecided;
      if (*file) {
        const uint32_t u3 = at(3);
        if (u3 == kMore) return kUndecided;
        if (IsSpaceOrTab(u3)) return kListItem;
      }
      return blank_after(1, u0);
    }
    if (opening == Opening::kAt) {
      // Decided where the units tell whether it heads a hunk (DiffStartOf).
      const std::optional<bool> hunk = spells(1, kHunkStart + 1);
      if (!hunk || (*hunk && at(4) == kMore)) return kUndecided;
      return Text(u0);
    }
    if (opening == Opening::kMarker) {
      const size_t first_digit = u0 == '(' ? 1 : 0;
      size_t i = first_digit;
      for (;; ++i) {
        const uint32_t u = at(i);
        if (u == kMore) return kUndecided;
        if (!IsDigit(u)) break;
        if (i - first_digit == 9) return Text(u0);
      }
      if (i == first_digit) return Text(u0);
      const uint32_t close = at(i);
      if (close == kMore) return kUndecided;
      if (close != ')' && (u0 == '(' || close != '.')) return Text(u0);
      LineStart start = blank_after(i + 1, u0);
      if (start.begins && u0 != '(') start = {true, true, false, false, u0, true};
      return start;
    }
    if (u0 == '/' || u0 == '$') {
      const uint32_t u1 = at(1);
      if (u1 == kMore) return kUndecided;
      return Text(u0, StartsLikeCode(u0, u1));
    }
    if (opening == Opening::kLetter) {
      if (u0 == 'd') {
        const std::optional<bool> git = spells(1, kGitStart + 1);
        if (!git) return kUndecided;
        if (*git) return Text(u0);
      }
      const uint32_t u1 = at(1);
      if (u1 == kMore) return kUndecided;
      if (u1 != ')') return Text(u0);
      return blank_after(2, u0);
    }
    size_t length = 1;
    char32_t first;
    if constexpr (Units::kUtf8) {
      length = Utf8Length(u0);
      if (length == 0) return Text(kNoChar);
      uint32_t bytes[4] = {u0};
      for (size_t i = 1; i < length; ++i) {
        bytes[i] = at(i);
        if (bytes[i] == kMore) return kUndecided;
        if (!IsContinuation(bytes[i])) return Text(kNoChar);
      }
      first = DecodeUtf8(bytes, length);
    } else {
      first = CharOfUnit(u0);
    }
    if (IsMarkerChar(first)) return blank_after(length, first);
    // A letter of any script before ")" marks an item as an ASCII one does: "а) ", "α) ".
    if (!IsLetter(first)) return Text(first);
    const uint32_t close = at(length);
    if (close == kMore) return kUndecided;
    return close == ')' ? blank_after(length + 1, first) : Text(first);
  }

  // Whether a line's text whose last units (at most eight, all of them in a shorter text) are
  // the `n` at `w` ends a sentence: in . ! ? or :, and after it closing brackets or quotes.
  [[gnu::noinline]] static bool EndsWithASentence(const unsigned char* w, size_t n) {
    while (n > 0) {
      const uint32_t u = Unit(w, n - 1);
      if (u == ')' || u == ']' || u == '"' || u == '\'') {
        --n;
      } else if constexpr (Units::kUtf8) {
        // ’ and ” (E2 80 99, E2 80 9D)
        if (n < 3 || (u != 0x99 && u != 0x9D) || Unit(w, n - 2) != 0x80 || Unit(w, n - 3) != 0xE2) {
          break;
        }
        n -= 3;
      } else {
        if (u != 0x2019 && u != 0x201D) break;
        --n;
      }
    }
    return n > 0 && EndsWithAStop(Unit(w, n - 1));
  }

  // How a line's text ends whose last units (at most eight, all of them in a shorter text) are
  // the `n` at `w`.
  UNWRAP_INLINE static Ending EndingOf(const unsigned char* w, size_t n) {
    if (n == 0) return Ending::kOther;
    const uint32_t last = Unit(w, n - 1);
    // Most lines end in a letter or a mark.
    if (last < 0x80 && last != '-') return Ending::kOther;
    if constexpr (Units::kUtf8) {
      if (n >= 2 && last == 0xAD && Unit(w, n - 2) == 0xC2) return Ending::kSoftHyphen;
      if (n >= 3 && last == 0x90 && Unit(w, n - 2) == 0x80 && Unit(w, n - 3) == 0xE2) {
        return Ending::kTypesetHyphen;
      }
    } else {
      if (last == 0xAD) return Ending::kSoftHyphen;
      if (last == 0x2010) return Ending::kTypesetHyphen;
    }
    if (last == '-') {
      if (n < 2 || IsBlank(Unit(w, n - 2))) return Ending::kOther;
      return IsLetter(LastChar(w, n - 1)) ? Ending::kHyphenAfterLetter : Ending::kHyphen;
    }
    return IsCjk(LastChar(w, n)) ? Ending::kCjk : Ending::kOther;
  }

  // A line whose start tells at once that it is plain text: an ASCII character that no rule
  // looks at, or a letter that no ")" follows.
  UNWRAP_INLINE static bool StartsAsText(const unsigned char* s, size_t p, size_t units) {
    switch (OpeningOfUnit(Unit(s, p))) {
      case Opening::kText: return p + 1 < units || (Unit(s, p) != '/' && Unit(s, p) != '$');
      case Opening::kLetter:
        return p + 1 < units && Unit(s, p + 1) != ')' &&
               (Unit(s, p) != 'd' || !MayStartGitHeader(s, p, units));
      default: return false;
    }
  }

  // Whether the `n` units at `s`, which Classify has decided, start a diff's hunk or git's
  // header of a file.
  [[gnu::noinline]] static DiffStart DiffStartOf(const unsigned char* s, size_t n) {
    const auto spells = [&](const char* word) {
      size_t i = 0;
      for (; word[i] != '\0'; ++i) {
        if (i == n || Unit(s, i) != static_cast<unsigned char>(word[i])) return false;
      }
      return true;
    };
    if (n > 4 && spells(kHunkStart) && IsDigit(Unit(s, 4))) return DiffStart::kHunk;
    return spells(kGitStart) ? DiffStart::kGit : DiffStart::kNone;
  }

  // Whether the `n` units at `s`, a line's text at the margin, are a header's "Name: value": a
  // name of an ASCII letter and then no blank or ":", then ":", a space or tab, and a value;
  // kUnsure where they end before that shows and more of the line is to come (not `complete`).
  static Header HeaderOf(const unsigned char* s, size_t n, bool complete) {
    const Header short_of_it = complete || n >= kMeasuredUnits ? Header::kNo : Header::kUnsure;
    if (n == 0) return short_of_it;
    if (!IsAsciiLetter(Unit(s, 0))) return Header::kNo;
    size_t i = 1;
    while (i < n && !IsBlank(Unit(s, i)) && Unit(s, i) != ':') ++i;
    if (i == n) return short_of_it;
    if (Unit(s, i) != ':') return Header::kNo;
    if (++i == n) return short_of_it;
    if (!IsSpaceOrTab(Unit(s, i))) return Header::kNo;
    for (++i; i < n; ++i) {
      if (!IsSpaceOrTab(Unit(s, i))) return Header::kYes;
    }
    return short_of_it;
  }

  // Whether the units from p on, as far as the piece goes, may be the start of git's header
  // line: only those go the general steps that tell it.
  static bool MayStartGitHeader(const unsigned char* s, size_t p, size_t units) {
    for (size_t i = 0; kGitStart[i] != '\0'; ++i) {
      if (p + i == units) return true;
      if (Unit(s, p + i) != static_cast<unsigned char>(kGitStart[i])) return false;
    }
    return true;
  }

  // The counts of old and new lines in a hunk's header, "@@ -a[,old] +b[,new] @@", as the `n`
  // units at `s` start with it (a count left out is one); false where they are no such header.
  [[gnu::noinline]] static bool HunkCounts(const unsigned char* s, size_t n, uint64_t& old_lines,
                                           uint64_t& new_lines) {
    size_t i = 0;
    const auto see = [&](uint32_t u) {
      if (i == n || Unit(s, i) != u) return false;
      ++i;
      return true;
    };
    const auto number = [&](uint64_t* value) {
      uint64_t v = 0;
      const size_t from = i;
      while (i < n && IsDigit(Unit(s, i)) && i - from < kMaxCountDigits + 1) {
        v = v * 10 + (Unit(s, i++) - '0');
      }
      if (value != nullptr) *value = v;
      return i > from && i - from <= kMaxCountDigits;
    };
    const auto range = [&](uint64_t& count) {
      if (!number(nullptr)) return false;
      count = 1;
      return !see(',') || number(&count);
    };
    for (const char* c = kHunkStart; *c != '\0'; ++c) {
      if (!see(static_cast<unsigned char>(*c))) return false;
    }
    return range(old_lines) && see(' ') && see('+') && range(new_lines) && see(' ') && see('@') &&
           see('@');
  }

  // The start of a line's text at p that StartsAsText, its content ending at q.
  UNWRAP_INLINE static LineStart TextStart(const unsigned char* s, size_t p, size_t q) {
    const uint32_t u = Unit(s, p);
    return Text(u, StartsLikeCode(u, p + 1 < q ? Unit(s, p + 1) : kEnd));
  }

  // The column after unit `u` at `column`: a tab reaches the next multiple of 8, a character
  // takes one (the later units of a UTF-8 sequence or a surrogate pair none). For a blank.
  UNWRAP_INLINE static size_t ColumnAfter(size_t column, uint32_t u) {
    if (u == kTab) return column / 8 * 8 + 8;
    if constexpr (Units::kUtf8) {
      return column + (IsContinuation(u) ? 0 : 1);
    } else {
      return column + (u >= 0xDC00 && u <= 0xDFFF ? 0 : 1);
    }
  }

  // The column after the character that starts at unit `i` of the `n` at `s`, at `column`, and
  // `i` past it: a wide character takes two (IsWide), a tab reaches the next multiple of 8,
  // every other character one; a unit that starts no whole character (cut by `n`, ill-formed)
  // one unit at a time, as ColumnAfter counts it.
  UNWRAP_INLINE static size_t CharColumnAfter(const unsigned char* s, size_t n, size_t& i,
                                              size_t column) {
    const uint32_t u = Unit(s, i);
    // Below U+1100 (a UTF-8 lead byte below E1) no character is wide: one unit at a time.
    if (u < (Units::kUtf8 ? 0xE1u : 0x1100u)) {
      ++i;
      return ColumnAfter(column, u);
    }
    return WideColumnAfter(s, n, i, column);
  }

  static size_t WideColumnAfter(const unsigned char* s, size_t n, size_t& i, size_t column) {
    const uint32_t u = Unit(s, i);
    size_t length = 1;
    char32_t c = kNoChar;
    if constexpr (Units::kUtf8) {
      length = Utf8Length(u);
      if (length >= 2 && i + length <= n) {
        uint32_t bytes[4] = {};
        for (size_t k = 0; k < length; ++k) bytes[k] = Unit(s, i + k);
        c = DecodeUtf8(bytes, length);
      }
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && Unit(s, i + 1) >= 0xDC00 &&
               Unit(s, i + 1) <= 0xDFFF) {
      length = 2;
      c = 0x10000 + ((u - 0xD800) << 10) + (Unit(s, i + 1) - 0xDC00);
    } else {
      c = CharOfUnit(u);
    }
    if (c == kNoChar) {
      ++i;
      return ColumnAfter(column, u);
    }
    i += length;
    return c == kTab ? column / 8 * 8 + 8 : column + (IsWide(c) ? 2 : 1);
  }

  // Whether the `n` units at `s`, from `column` on, reach column `wrapped`.
  static bool Reaches(const unsigned char* s, size_t n, size_t column, size_t wrapped) {
    size_t i = 0;
#if defined(__SSE2__)
    if constexpr (kS == 1) {
      // 16 units at a time while no tab is among them: each takes a column but the later units
      // of a UTF-8 sequence, which are below 0xC0 as signed bytes.
      const __m128i tab = _mm_set1_epi8(static_cast<char>(kTab));
      const __m128i lead = _mm_set1_epi8(static_cast<char>(0xC0));
      const __m128i one = _mm_set1_epi8(1);
      // The lead bytes of U+1100 on, where the wide characters are, go one by one.
      const __m128i wide_lead = _mm_set1_epi8(static_cast<char>(0xE1));
      for (; i + 16 <= n && column < wrapped; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, tab)) != 0) break;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(a, wide_lead), a)) != 0) break;
        // A one for each unit that starts a character, summed in each half.
        const __m128i starts = _mm_andnot_si128(_mm_cmplt_epi8(a, lead), one);
        const __m128i sums = _mm_sad_epu8(starts, _mm_setzero_si128());
        column += static_cast<size_t>(_mm_cvtsi128_si32(sums) +
                                      _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
      }
    } else {
      // 8 units at a time while each is below U+0100 and none is a tab: each takes a column.
      constexpr bool kBigEndian = std::is_same_v<Units, Utf16Be>;
      const __m128i high = _mm_set1_epi16(static_cast<short>(kBigEndian ? 0x00FF : 0xFF00));
      const __m128i tab = _mm_set1_epi16(static_cast<short>(kBigEndian ? 0x0900 : kTab));
      const __m128i zero = _mm_setzero_si128();
      for (; i + 8 <= n && column < wrapped; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * kS));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero)) != 0xFFFF) break;
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, tab)) != 0) break;
        column += 8;
      }
    }
#endif
    while (i < n && column < wrapped) column = CharColumnAfter(s, n, i, column);
    return column >= wrapped;
  }

  // The column where the second word of the `n` units at `s`, from `column` on, starts (a list
  // item's text, a tag's definition), or 0 where it starts at none before column `wrapped`.
  static size_t HangOf(const unsigned char* s, size_t n, size_t column, size_t wrapped) {
    size_t i = 0;
    while (i < n && column < wrapped && !IsBlank(Unit(s, i)))
      column = CharColumnAfter(s, n, i, column);
    const size_t word_end = i;
    while (i < n && column < wrapped && IsBlank(Unit(s, i))) {
      column = ColumnAfter(column, Unit(s, i++));
    }
    return i > word_end && i < n && column < wrapped ? column : 0;
  }

  // Feeds the `n` units of a line's text at `s` to `gaps`.
  static void FeedGaps(Gaps& gaps, const unsigned char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const uint32_t u = Unit(s, i);
      if (IsSpaceOrTab(u)) {
        gaps.Blank(u);
      } else {
        gaps.Word(u);
      }
    }
  }

  // Whether the `n` units at `s` hold three spaces in a row or a tab: where they do not, every
  // gap is one or two wide, and no two differ by two (Gaps).
  UNWRAP_INLINE static bool HasWideGap(const unsigned char* s, size_t n) {
#if defined(__SSE2__)
    // 16 bytes at a time: 16 units, or 8 of two bytes, each `bits` bits of a mask.
    constexpr size_t kUnits = 16 / kS;
    constexpr uint32_t bits = kS;
    if (n >= kUnits) {
      const auto splat = [](uint32_t u) {
        if constexpr (kS == 1) return _mm_set1_epi8(static_cast<char>(u));
        unsigned char bytes[2];
        Units::Store(bytes, u);
        return _mm_set1_epi16(static_cast<short>(bytes[0] | bytes[1] << 8));
      };
      const __m128i space = splat(kSpace);
      const __m128i tab = splat(kTab);
      const auto mask = [](__m128i a, __m128i b) __attribute__((always_inline)) {
        if constexpr (kS == 1)
          return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(a, b)));
      };
      // Above the bits of the 16 bytes at unit i, those of the two units before them.
      const auto wide_at = [&](size_t i, uint32_t before) __attribute__((always_inline)) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * kS));
        const uint32_t spaces = mask(a, space) << 2 * bits | before;
        return std::pair((spaces & spaces >> bits & spaces >> 2 * bits) != 0 || mask(a, tab) != 0,
                         spaces >> 16);
      };
      uint32_t before = 0;
      size_t i = 0;
      for (; i + kUnits <= n; i += kUnits) {
        const auto [wide, last] = wide_at(i, before);
        if (wide) return true;
        before = last;
      }
      if (i == n) return false;
      // The last 16 bytes once more, over some already seen, with the two units before them.
      const size_t last = n - kUnits;
      const uint32_t one = (1u << bits) - 1;
      before = (Unit(s, last - 1) == kSpace ? one << bits : 0) |
               (last >= 2 && Unit(s, last - 2) == kSpace ? one : 0);
      return wide_at(last, before).first;
    }
#endif
    for (size_t i = 0, run = 0; i < n; ++i) {
      const uint32_t u = Unit(s, i);
      if (u == kTab) return true;
      run = u == kSpace ? run + 1 : 0;
      if (run == 3) return true;
    }
    return false;
  }

  // Whether the `n` units of a line's text at `s`, from `column` on, hold a column gap, a run
  // of two blanks or more or a tab after a word that ends no sentence (a sentence's end pads
  // as it likes), that starts within kFirstColumn columns of the text's start: a table's first
  // column is narrow, and a line of prose is looked at no further. Most lines show no gap in
  // their first 16 units and are known at once.
  UNWRAP_INLINE static bool HasEarlyColumnGap(const unsigned char* s, size_t n, size_t column) {
#if defined(__SSE2__)
    if (n > kFirstColumn) {
      // Units 1 to kFirstColumn (the first is no blank) as 16 bytes, the two halves of 16-bit
      // units packed to one; where they are all ASCII each takes a column but a tab, which is a
      // gap anyway.
      static_assert(kFirstColumn == 16);
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + kS));
      if constexpr (kS == 2) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 9 * kS));
        if constexpr (std::is_same_v<Units, Utf16Be>) {
          a = _mm_or_si128(_mm_srli_epi16(a, 8), _mm_slli_epi16(a, 8));
          b = _mm_or_si128(_mm_srli_epi16(b, 8), _mm_slli_epi16(b, 8));
        }
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i beyond = _mm_or_si128(_mm_and_si128(a, high), _mm_and_si128(b, high));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF) {
          return ColumnGapBefore(s, n, column);
        }
        a = _mm_packus_epi16(a, b);
      } else if (_mm_movemask_epi8(a) != 0) {
        return ColumnGapBefore(s, n, column);
      }
      const uint32_t spaces = static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_set1_epi8(static_cast<char>(kSpace)))));
      const uint32_t tabs = static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_set1_epi8(static_cast<char>(kTab)))));
      const bool seen = ((spaces & spaces << 1) | tabs) != 0;
      return seen && ColumnGapBefore(s, n, column);
    }
#endif
    // A short line: where no two spaces stand side by side and no tab, it has no gap.
    bool seen = false;
    for (size_t i = 1; i < n; ++i) {
      const uint32_t u = Unit(s, i);
      seen = seen || u == kTab || (u == kSpace && Unit(s, i - 1) == kSpace);
    }
    return seen && ColumnGapBefore(s, n, column);
  }

  // Walks the `n` units at `s` from `column` on, and calls `gap(from, at)` for each column gap
  // (a run of two blanks or more, or a tab, after a word that ends no sentence) with the
  // columns where the run and the word after it start, until it gives true or a word starts
  // at `limit` or past it; gives the column reached.
  template <class Gap>
  static size_t WalkGaps(const unsigned char* s, size_t n, size_t column, size_t limit, Gap gap) {
    size_t run = 0, from = 0;
    bool tab = false, word = false;
    uint32_t before = 0;
    for (size_t i = 0; i < n;) {
      const uint32_t u = Unit(s, i);
      if (IsSpaceOrTab(u)) {
        if (run == 0) from = column;
        ++run;
        tab = tab || u == kTab;
        column = ColumnAfter(column, u);
        ++i;
        continue;
      }
      if ((run >= 2 || tab) && word && !EndsASentence(before) && gap(from, column)) break;
      if (column >= limit) break;
      run = 0;
      tab = false;
      word = true;
      column = CharColumnAfter(s, n, i, column);
      before = Unit(s, i - 1);  // the last unit of the character
    }
    return column;
  }

  // Whether the `n` units at `s`, from `column` on, hold a column gap that starts before
  // kFirstColumn columns past `column`.
  static bool ColumnGapBefore(const unsigned char* s, size_t n, size_t column) {
    const size_t limit = column + kFirstColumn;
    bool found = false;
    WalkGaps(s, n, column, limit, [&](size_t from, size_t) { return found = from < limit; });
    return found;
  }

  // The columns, from `column` on, where the `n` units at `s` start a word after a column gap:
  // a table's columns, at most kMostColumns, written to `starts`; gives their number, and in
  // `end` the column that the units reach.
  static size_t ColumnStarts(const unsigned char* s, size_t n, size_t column,
                             size_t (&starts)[kMostColumns], size_t& end) {
    size_t count = 0;
    end = WalkGaps(s, n, column, SIZE_MAX, [&](size_t, size_t at) {
      if (count < kMostColumns) starts[count++] = at;
      return false;
    });
    return count;
  }

  // Whether the `n` units of a line's text at `s` pad a gap between two words with spaces, as
  // justified text does: two or more where the word before ends no sentence.
  static bool Padded(const unsigned char* s, size_t n) {
    for (size_t i = 1; i + 2 < n; ++i) {
      if (Unit(s, i) != kSpace || Unit(s, i + 1) != kSpace) continue;
      const uint32_t before = Unit(s, i - 1);
      size_t j = i + 2;
      while (j < n && Unit(s, j) == kSpace) ++j;
      if (!IsBlank(before) && !EndsASentence(before) && j < n && !IsBlank(Unit(s, j))) return true;
      i = j;
    }
    return false;
  }

  // Whether the `n` units of a line's text at `s` set its words in columns (Gaps).
  UNWRAP_INLINE static bool InColumns(const unsigned char* s, size_t n) {
    if (!HasWideGap(s, n)) return false;
    Gaps gaps;
    FeedGaps(gaps, s, n);
    return gaps.Columns();
  }

  // Whether the `n` units of a line's text at `s`, from `column` on, pass column `width` though
  // the blank after their first word comes within it, and no gap between their words is padded
  // (Gaps): a wrapper would have broken the line there, so none wrapped it (code, a command).
  [[gnu::noinline]] static bool PassesWidth(const unsigned char* s, size_t n, size_t column,
                                            size_t width) {
    if (!Reaches(s, n, column, width + 1)) return false;
    size_t word = 0;
    while (word < n && !IsSpaceOrTab(Unit(s, word))) ++word;
    if (word == n || Reaches(s, word, column, width + 1)) return false;
    Gaps gaps;
    FeedGaps(gaps, s, n);
    return gaps.Single();
  }

  // The column where the second word of the `n` units at `s`, from `column` on, starts where a
  // run of three blanks or a tab sets it off from the first (a man page's tag and its text,
  // a column of a table), or 0 where it is none before `wrapped`; kUnsure where the `n`
  // units end before that shows and more of the line is to come (not `complete`).
  static size_t TagOf(const unsigned char* s, size_t n, size_t column, size_t wrapped,
                      bool complete) {
    // The shape first, which most lines fail at their first blank; the columns only then.
    size_t i = 0;
    while (i < n && !IsBlank(Unit(s, i))) ++i;
    const size_t word_end = i;
    bool tab = false;
    for (; i < n && IsBlank(Unit(s, i)); ++i) tab = tab || Unit(s, i) == kTab;
    if (i == n) return complete ? 0 : kUnsure;
    // Justified prose pads a gap with one blank or two; a tag's text stands further off.
    if (i - word_end < 3 && !tab) return 0;
    for (size_t k = 0; k < i; ++k) column = ColumnAfter(column, Unit(s, k));
    return column < wrapped ? column : 0;
  }

  // How many of the last units of a line that ends as `ending` a joined end may drop.
  UNWRAP_INLINE static size_t Droppable(Ending ending) {
    switch (ending) {
      case Ending::kSoftHyphen: return Units::kUtf8 ? 2 : 1;
      case Ending::kTypesetHyphen: return Units::kUtf8 ? 3 : 1;
      case Ending::kHyphenAfterLetter: return 1;
      default: return 0;
    }
  }

  // What joining the end of a line that ends as `ending` does, the next line's text starting
  // with `next`.
  UNWRAP_INLINE static Joint JointOf(Ending ending, bool dehyphenate, char32_t next) {
    switch (ending) {
      case Ending::kSoftHyphen: return {Droppable(ending), false};
      // U+2010, which typesetters put where they break a word, stays without --dehyphenate.
      case Ending::kTypesetHyphen: return {dehyphenate ? Droppable(ending) : 0, false};
      case Ending::kHyphenAfterLetter: return {dehyphenate && IsLowercase(next) ? 1u : 0u, false};
      case Ending::kHyphen: return {0, false};
      case Ending::kCjk: return {0, !IsCjk(next)};
      case Ending::kOther: break;
    }
    return {0, true};
  }

  // Where a pass holds nothing, for FindParagraphSeam in units: the rules carry state from a line
  // to the next only while its end is held, and a rule that carries more says here where that
  // ends. None looks back past an empty line, whose end is never joined.
  // A fenced block holds its state past empty lines, for kFence units from its opening line's
  // start, and so does a diff's hunk from its header's: no seam lies within that reach of a
  // fence line or a hunk's header, one looked for from kFence before `from` (from `s` where
  // less lies before it).
  static constexpr size_t kFence = kFenceUnits;

  // Whether the line starting at i, past its indent, starts with a fence's run.
  static bool FenceLineAt(const unsigned char* s, size_t i, size_t n) {
    while (i < n && IsBlank(Unit(s, i))) ++i;
    if (i == n || !IsFenceUnit(Unit(s, i))) return false;
    const uint32_t u = Unit(s, i);
    size_t run = 0;
    while (i + run < n && run < kShortestFence && Unit(s, i + run) == u) ++run;
    return run == kShortestFence;
  }

  // Whether the line starting at i starts as a hunk's header does.
  static bool HunkLineAt(const unsigned char* s, size_t i, size_t n) {
    for (size_t k = 0; kHunkStart[k] != '\0'; ++k) {
      if (i + k == n || Unit(s, i + k) != static_cast<unsigned char>(kHunkStart[k])) return false;
    }
    return true;
  }

  static size_t FindSeam(const unsigned char* s, size_t from, size_t to, size_t n) {
    const auto unit = [s](size_t i) { return Unit(s, i); };
    const size_t first = std::max<size_t>(from, 3);
    size_t fence = SIZE_MAX;  // the start of the last fence line before p
    bool line_start = true;
    for (size_t p = from > kFence ? from - kFence : 0; p < to && p < n; ++p) {
      if (p >= first && (fence == SIZE_MAX || p - fence >= kFence)) {
        // The line end just before p, whole: an LF (after its CR, if any), or a CR that no LF
        // follows; another line end just before it: the line it ends is empty.
        const uint32_t before = unit(p - 1);
        size_t end = SIZE_MAX;
        if (before == kLf) {
          end = unit(p - 2) == kCr ? p - 2 : p - 1;
        } else if (before == kCr && unit(p) != kLf) {
          end = p - 1;
        }
        // Before a form feed the empty line may be a page's end, which a PDF's text joins
        // across.
        if (end != SIZE_MAX && IsLineEnd(unit(end - 1)) && unit(p) != kFf) return p;
      }
      if (line_start && (FenceLineAt(s, p, n) || HunkLineAt(s, p, n))) fence = p;
      const uint32_t u = unit(p);
      line_start = u == kLf || (u == kCr && (p + 1 >= n || unit(p + 1) != kLf));
    }
    return to;
  }
};

template <class Units>
class Pass final : public ParagraphPass {
  static constexpr size_t kS = Units::kSize;

 public:
  Pass(bool dehyphenate, const TextProfile& profile, bool at_start)
      : dehyphenate_(dehyphenate),
        words_(dehyphenate ? profile.words : nullptr),
        text_columns_(profile.width, profile.greedy),
        quote_columns_(profile.quote_width, false),
        meet_(profile.paragraphs_meet),
        unwrapped_(profile.unwrapped),
        phase_(at_start ? Phase::kMark : Phase::kStart) {}

  size_t Feed(const unsigned char* in, size_t n, unsigned char* out) override {
    out_ = out;
    if constexpr (kS == 2) {
      if (n > 0 && has_odd_) {
        const unsigned char unit[2] = {odd_, in[0]};
        has_odd_ = false;
        Process(unit, 1);
        ++in;
        --n;
      }
      Process(in, n / 2);
      if (n % 2 != 0) {
        odd_ = in[n - 1];
        has_odd_ = true;
      }
    } else {
      Process(in, n);
    }
    return static_cast<size_t>(out_ - out);
  }

  size_t Finish(unsigned char* out) override {
    out_ = out;
    if (phase_ == Phase::kMark) ReplayMark();
    if (open_ == Open::kLf || open_ == Open::kTwoLfs) EndPage(kEnd);
    if (open_ == Open::kCr) {
      open_ = Open::kNone;
      unsigned char cr[kS];
      Units::Store(cr, kCr);
      EndLine(cr, 1);
    } else if (phase_ != Phase::kStart) {
      static constexpr unsigned char kNoLineEnd[1] = {};
      EndLine(kNoLineEnd, 0);
    }
    if (pending_) Decide(false, kNoChar);
    if (gate_open_) CloseGate(true);
    // An odd last byte of a text in 16-bit units is no unit: it stays as it is.
    if (has_odd_) *out_++ = odd_;
    has_odd_ = false;
    return static_cast<size_t>(out_ - out);
  }

 private:
  enum class Phase {
    kMark,        // the text's first bytes, which may be a byte-order mark
    kStart,       // nothing of the line yet
    kLeading,     // only blanks so far
    kRule,        // a run of one rule character so far
    kRuleBlanks,  // that run, then spaces and tabs
    kHead,        // a start that may still be a list marker; its units in head_ if any
    kBody,        // the rest of the line: only its end still matters
    kTag,         // an indented line's start, gathered in tag_ while it may still be a tag line
    kQuote,       // the marks of a quoted line: ">", each with a blank after it or not
  };

  // A run of spaces and tabs held back, oldest first, at most kMaxTrailingBlanks.
  class BlankRun {
   public:
    size_t units() const { return (end_ - begin_) / kS; }
    const unsigned char* data() const { return bytes_ + begin_; }
    void Clear() { begin_ = end_ = 0; }
    void DropOldest(size_t n) { begin_ += n * kS; }
    void Append(const unsigned char* s, size_t n) {
      if (end_ + n * kS > sizeof bytes_) {
        std::memmove(bytes_, bytes_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
      }
      std::memcpy(bytes_ + end_, s, n * kS);
      end_ += n * kS;
    }

   private:
    unsigned char bytes_[2 * kMaxTrailingBlanks * kS];
    size_t begin_ = 0;
    size_t end_ = 0;
  };
  using Rules = LineRules<Units>;

  // What a width says of a line's end: the column that a wrapped indented line reaches
  // (WrappedColumnOf), the width itself, and the columns that a line must reach for its end to
  // join whatever word comes next (ShortColumnOf), after a stop or not; 0 for none.
  struct Columns {
    Columns(size_t w, bool filled_greedily)
        : wrapped(WrappedColumnOf(w)),
          width(w),
          short_at(ShortColumnOf(w, false, filled_greedily)),
          stopped_at(ShortColumnOf(w, true, filled_greedily)),
          greedy(filled_greedily && w > 0) {}
    size_t wrapped, width, short_at, stopped_at;
    bool greedy;  // TextProfile::greedy: short_at and stopped_at are the width
  };
  // A quoted held line is measured past its marks, by its quotes' width; the line after it
  // joins only at its depth.
  UNWRAP_INLINE const Columns& Measures() const {
    return held_depth_ > 0 ? quote_columns_ : text_columns_;
  }

  static uint32_t Unit(const unsigned char* s, size_t i) { return Units::Load(s + i * kS); }

  // Each writer goes through the gate while one is open (OpenGate); the Raw ones only where
  // none can be.
  void Put(const unsigned char* s, size_t n) {
    if (gate_open_) [[unlikely]] {
      Through(s, n);
      return;
    }
    PutRaw(s, n);
  }
  void PutRaw(const unsigned char* s, size_t n) {
    std::memcpy(out_, s, n * kS);
    out_ += n * kS;
  }

  // A few units, at most two: a loop the compiler keeps inline, where a call to copy them would
  // cost more than the copy.
  UNWRAP_INLINE void PutFew(const unsigned char* s, size_t n) {
    if (gate_open_) [[unlikely]] {
      Through(s, n);
      return;
    }
    PutFewRaw(s, n);
  }
  UNWRAP_INLINE void PutFewRaw(const unsigned char* s, size_t n) {
    for (size_t i = 0; i < n * kS; ++i) out_[i] = s[i];
    out_ += n * kS;
  }

  void PutRun(uint32_t u, size_t n) {
    for (; gate_open_ && n > 0; --n) {
      unsigned char unit[kS];
      Units::Store(unit, u);
      Through(unit, 1);
    }
    PutRunRaw(u, n);
  }
  UNWRAP_INLINE void PutRunRaw(uint32_t u, size_t n) {
    if constexpr (kS == 1) {
      std::memset(out_, static_cast<int>(u), n);
      out_ += n;
    } else {
      for (size_t i = 0; i < n; ++i, out_ += kS) Units::Store(out_, u);
    }
  }

  // A joined line end dropped or kept a hyphen as the text's words say: what follows it waits
  // here until the next line's first word has come whole (or longer than they look at), and
  // then goes out after the hyphen or without it.
  void OpenGate(bool letter_rule_drops) {
    gate_open_ = true;
    gate_drops_ = letter_rule_drops;
    std::memcpy(gate_left_, held_left_, held_left_n_ * kS);
    gate_left_n_ = held_left_n_;
    gate_left_whole_ = held_left_whole_;
    gate_n_ = 0;
  }

  [[gnu::noinline]] void Through(const unsigned char* s, size_t n) {
    const size_t take = std::min(n, kRightUnits - gate_n_);
    std::memcpy(gate_ + gate_n_ * kS, s, take * kS);
    gate_n_ += take;
    if (gate_n_ < kRightUnits && !LeadingLetters(gate_, gate_n_, Units::kEncoding).ended) return;
    CloseGate(false);
    Put(s + take * kS, n - take);
  }

  // `whole`: the next line's first word ends where its units waiting end.
  void CloseGate(bool whole) {
    gate_open_ = false;
    const Split split = words_->Decide(gate_left_, gate_left_n_, gate_left_whole_, gate_, gate_n_,
                                       whole, Units::kEncoding);
    if (split == Split::kKeep || (split == Split::kUndecided && !gate_drops_)) {
      PutRun('-', 1);
    }
    Put(gate_, gate_n_);
  }

  // The held line ends in a hyphen after the `n` units at `s`, which `whole` start its text.
  void HoldLeft(const unsigned char* s, size_t n, bool whole) {
    const size_t kept = std::min(n, kLeftUnits);
    std::memcpy(held_left_, s + (n - kept) * kS, kept * kS);
    held_left_n_ = kept;
    held_left_whole_ = whole && kept == n;
  }

  // The `n` units at `s` put after the `held` units of `last`, a record of the last kN units.
  template <size_t kN>
  UNWRAP_INLINE static void PushLast(unsigned char (&last)[kN * kS], size_t& held,
                                     const unsigned char* s, size_t n) {
    if (n >= kN) {
      std::memcpy(last, s + (n - kN) * kS, sizeof last);
      held = kN;
      return;
    }
    const size_t keep = std::min(held, kN - n);
    std::memmove(last, last + (held - keep) * kS, keep * kS);
    std::memcpy(last + keep * kS, s, n * kS);
    held = keep + n;
  }

  // The last units of the line's text so far, for how it ends.
  UNWRAP_INLINE void PushWindow(const unsigned char* s, size_t n) {
    PushLast<kWindow>(window_, window_n_, s, n);
  }

  // The first units of the line's text past its indent, which tell its width (Reaches, HangOf).
  UNWRAP_INLINE void Remember(const unsigned char* s, size_t n) {
    size_t& held = start_n_[line_];
    const size_t more = std::min(n, kMeasuredUnits - held);
    std::memcpy(start_[line_] + held * kS, s, more * kS);
    held += more;
  }

  // The last units of the line's text, a hyphen and those before it, where words_ decide it.
  void PushTail(const unsigned char* s, size_t n) { PushLast<kTail>(tail_, tail_n_, s, n); }

  // `n` units of the line's text, written or about to be.
  UNWRAP_INLINE void Commit(const unsigned char* s, size_t n) {
    PushWindow(s, n);
    if (words_ != nullptr) [[unlikely]]
      PushTail(s, n);
    if (opening_) SeeInfo(s, n);
    if (ruling_) SeeRule(s, n);
    if (start_n_[line_] < kMeasuredUnits) Remember(s, n);
  }

  UNWRAP_INLINE void PutUnwritten() {
    PutFew(window_ + (window_n_ - unwritten_) * kS, unwritten_);
    unwritten_ = 0;
  }

  // `n` units of text follow; the last two of the line's text stay unwritten, for a joined line
  // end may drop a soft hyphen or a hyphen.
  UNWRAP_INLINE void AddText(const unsigned char* s, size_t n) {
    const size_t keep = std::min(kUnwritten, unwritten_ + n);
    const size_t now = unwritten_ + n - keep;
    const size_t from_window = std::min(now, unwritten_);
    PutFew(window_ + (window_n_ - unwritten_) * kS, from_window);
    Put(s, now - from_window);
    Commit(s, n);
    unwritten_ = keep;
  }

  // Spaces and tabs that may end the line. Past kMaxTrailingBlanks the oldest become text.
  UNWRAP_INLINE void AddBlanks(const unsigned char* s, size_t n) {
    if (n == 0) return;
    BlankRun& run = blanks_[line_];
    const size_t held = run.units();
    if (held + n > kMaxTrailingBlanks) {
      const size_t over = held + n - kMaxTrailingBlanks;
      PutUnwritten();
      const size_t from_run = std::min(over, held);
      Put(run.data(), from_run);
      Commit(run.data(), from_run);
      run.DropOldest(from_run);
      Put(s, over - from_run);
      Commit(s, over - from_run);
      s += (over - from_run) * kS;
      n -= over - from_run;
    }
    run.Append(s, n);
  }

  // `n` units of a line's content, no line end among them.
  UNWRAP_INLINE void Body(const unsigned char* s, size_t n) {
    size_t text = n;
    while (text > 0 && IsSpaceOrTab(Unit(s, text - 1))) --text;
    if (text > 0) {
      BlankRun& run = blanks_[line_];
      if (run.units() > 0) {
        PutUnwritten();
        Put(run.data(), run.units());
        Commit(run.data(), run.units());
        run.Clear();
      }
      AddText(s, text);
    }
    AddBlanks(s + text * kS, n - text);
  }

  // The line starts with `n` units of `u`, its window still empty.
  void StartWithRun(uint32_t u, size_t n) {
    unsigned char run[kWindow * kS];
    const size_t shown = std::min(kWindow, n);
    for (size_t i = 0; i < shown; ++i) Units::Store(run + i * kS, u);
    const size_t keep = std::min(kUnwritten, n);
    PutRun(u, n - keep);
    PushWindow(run, shown);
    // No word has these units: they only end one.
    if (words_ != nullptr) [[unlikely]]
      PushTail(run, shown);
    for (size_t i = 0; i < n && start_n_[line_] < kMeasuredUnits; ++i) Remember(run, 1);
    unwritten_ = keep;
  }

  // The current line's start is known; so is whether the line end before it is joined.
  UNWRAP_INLINE void Begin(LineStart start) {
    // Most lines are no diff's, which the inline test tells.
    if ((!hunk_open_ && !git_head_ && line_diff_ == DiffStart::kNone && !header_block_ &&
         !(pending_ && held_header_)) ||
        !Diff(start)) {
      Fence(start);
    }
    own_ = start.own;
    code_ = start.code;
    const bool joined = pending_ && JoinsHeld(start, indent_columns_);
    if (pending_) Decide(joined, start.first);
    begins_ = !joined;
    next_text_n_ = 0;
    tag_known_ = false;
    // A joined line goes on without its indent.
    if (!joined) Put(indent_.data(), indent_.units());
    indent_.Clear();
  }

  // Inside a fenced block of code (``` or ~~~ to the fence that closes it, for at most
  // kFenceUnits from its opening line's start) every line is one of its own, the fences too.
  // A line that starts as a fence starts a new line; it opens one where at most one word
  // follows its run (```c), and not a {directive}, whose lines are prose, as its line's end
  // tells (a wrapped ```{admonition} Example ... is text).
  // A line of text indented less than the opening fence ends the block too, as the list item
  // or quote that held it ends. A fence past a quote's marks holds the lines of that depth, a
  // quote's blank lines too, to the first of another depth.
  void Fence(LineStart& start) {
    // Around a fence at the margin a quoted line is text, even where only blanks follow its
    // marks.
    const bool text = depth_ > 0 || (phase_ != Phase::kStart && phase_ != Phase::kLeading);
    // A signature's lines, from "-- " to a blank line, at most kSignatureLines after it.
    if (signing_) {
      if (!text || signed_ > kSignatureLines) {
        signing_ = false;
      } else {
        ++signed_;
        start = kOwnLine;
        return;
      }
    }
    if (fence_open_ && fence_depth_ > 0) {
      const bool quoted_text =
          phase_ != Phase::kStart && phase_ != Phase::kLeading && phase_ != Phase::kQuote;
      if (depth_ != fence_depth_ || line_at_ - fence_at_ >= Rules::kFence ||
          (quoted_text && indent_columns_ < fence_indent_)) {
        fence_open_ = false;
      }
    } else if (fence_open_ && (line_at_ - fence_at_ >= Rules::kFence ||
                               (text && indent_columns_ < fence_indent_))) {
      fence_open_ = false;
    }
    const bool fence_line = (!fence_open_ || depth_ == fence_depth_) &&
                            (phase_ == Phase::kRule || phase_ == Phase::kRuleBlanks) &&
                            IsFenceUnit(rule_unit_) && rule_n_ >= kShortestFence;
    if (fence_open_) {
      start = kOwnLine;
      if (fence_line && rule_unit_ == fence_unit_ && rule_n_ >= fence_n_) fence_open_ = false;
    } else if (fence_line) {
      start.begins = true;
      start.own = false;
      opening_ = true;
      info_word_ = false;
      info_gap_ = false;
      info_words_ = false;
    }
  }

  // A diff keeps its lines apart: a hunk, from its header ("@@ -1,3 +1,4 @@") for as many
  // lines as its counts say (" " old and new, "-" old, "+" new, and "\ No newline"), and git's
  // header of a file ("diff --git", "index", "---", "+++") to its first hunk or a blank line.
  // A hunk may hold an empty line as a line of its context (a mailer strips the blank of " "),
  // but only one that ends within kFenceUnits of its header's start, as seams are looked for.
  // Returns whether the current line is one of a diff's, which no other rule then looks at.
  [[gnu::noinline]] bool Diff(LineStart& start) {
    if (hunk_open_) {
      const bool empty = phase_ == Phase::kStart;
      const uint32_t u = empty ? kSpace : line_first_;
      bool in = false;
      if (u == kSpace && hunk_old_ > 0 && hunk_new_ > 0 &&
          (!empty || line_at_ + 2 - hunk_at_ < Rules::kFence)) {
        --hunk_old_;
        --hunk_new_;
        in = true;
      } else if (u == '-' && hunk_old_ > 0) {
        --hunk_old_;
        in = true;
      } else if (u == '+' && hunk_new_ > 0) {
        --hunk_new_;
        in = true;
      } else if (u == '\\') {
        in = true;
      }
      if (in) return DiffLine(start);
      hunk_open_ = false;
    }
    const bool at_margin = depth_ == 0 && indent_columns_ == 0 && !fence_open_;
    if (line_diff_ == DiffStart::kHunk && at_margin) {
      hunk_head_ = true;
      git_head_ = false;
      header_block_ = false;
      return DiffLine(start);
    }
    if (git_head_) {
      const bool blank = phase_ == Phase::kStart || phase_ == Phase::kLeading;
      if (!blank && depth_ == 0) return DiffLine(start);
      git_head_ = false;
    }
    if (line_diff_ == DiffStart::kGit && at_margin) {
      git_head_ = true;
      return DiffLine(start);
    }
    if (header_block_) {
      const bool blank = phase_ == Phase::kStart || phase_ == Phase::kLeading;
      if (!blank && depth_ == 0) return DiffLine(start);
      header_block_ = false;
    }
    // A paragraph's first line "Name: value" and a second such line, or one indented under it
    // (RFC 5322's folding, a control file's continuation), make a block of headers.
    if (pending_ && held_header_ && depth_ == 0 && !fence_open_ && phase_ != Phase::kStart &&
        phase_ != Phase::kLeading &&
        (indent_columns_ > 0 || Rules::HeaderOf(next_text_, next_text_n_, true) == Header::kYes)) {
      header_block_ = true;
      return DiffLine(start);
    }
    return false;
  }
  bool DiffLine(LineStart& start) {
    start = kOwnLine;
    signing_ = false;
    return true;
  }

  // The current line's first `n` units, at `s`, whose place Classify has told: whether they
  // start a diff's hunk or git's header.
  UNWRAP_INLINE void SeeDiffStart(const unsigned char* s, size_t n) {
    const uint32_t u = Unit(s, 0);
    if (u == '@' || u == 'd') [[unlikely]]
      line_diff_ = Rules::DiffStartOf(s, n);
  }

  // The units of a line that may open a fence, past its run: two words there make it text.
  void SeeInfo(const unsigned char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (IsSpaceOrTab(Unit(s, i))) {
        info_gap_ = info_word_;
      } else {
        info_words_ |= info_gap_ || (!info_word_ && Unit(s, i) == '{');
        info_word_ = true;
      }
    }
  }

  // The units of a line that may be a table's rule: anything but - = and blanks makes it text.
  void SeeRule(const unsigned char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) ruling_ = ruling_ && IsTableRuleUnit(Unit(s, i));
  }

  // Whether the held line end joins the line whose text starts as `start`, `indent` columns in.
  // Unindented text joins, and so do the lines under an indented first line; the lines of an
  // indented paragraph share its indent, or hang from the held line's second word, and join
  // where the held line reaches the width that wrappers wrap past and neither looks like code.
  // An indented held line whose words stand in columns (a table, as man pages and rendered
  // markdown indent them) keeps its end.
  // Quoted lines join the lines of their own depth by the same rules, on their text past the
  // marks (indented past them, as the indent's columns), by their quotes' width.
  UNWRAP_INLINE bool JoinsHeld(const LineStart& start, size_t indent) const {
    if ((start.begins && !CarriedNumber(start, indent)) || start.own || depth_ != held_depth_ ||
        unwrapped_) {
      return false;
    }
    if (held_sentence_ && StartsASentence(start.first)) return false;
    // In a greedy text a line that the next word fits after ends short of the width anyway.
    if ((Measures().greedy ? EndsInAWholeWord() : HeldIsShort()) && NextWordFits()) return false;
    if (LinesUp(indent)) return false;
    if (indent == 0 && held_indent_ == 0) return true;
    const bool joins = indent == 0 ? held_begins_ : IndentedJoin(start, indent);
    if (!joins) return false;
    const unsigned char* const text = HeldText();
    const size_t n = HeldMeasured();
    // Without a tab or a run of three spaces a line is in no columns, and each of its units takes
    // a column at most (two for a wide character in 16-bit text): most lines end short of the
    // width so.
    if (!Rules::HasWideGap(text, n)) [[likely]] {
      return held_indent_ + n * (kS == 1 ? 1 : 2) <= Measures().width || !HeldPassesWidth();
    }
    return !Rules::InColumns(text, n) && !HeldPassesWidth();
  }

  // Whether the indented held line passes the text's width where a wrapper would have broken
  // it (Rules::PassesWidth): a line of code or a command, whose end stays. Not in a PDF's text,
  // whose lines spread about its width.
  UNWRAP_INLINE bool HeldPassesWidth() const {
    if (held_indent_ == 0 || Measures().width == 0 || meet_) return false;
    return Rules::PassesWidth(HeldText(), HeldMeasured(), held_indent_, Measures().width);
  }

  // Whether the held line and the current one, whose text starts `indent` columns in, stand
  // in a table's columns: the held line has a gap in its first column (HasEarlyColumnGap), and
  // a word of each starts in one column after a gap (ColumnStarts). Justified text pads its
  // lines with such gaps up to the text's width, where a table's rows seldom end: a held line
  // that ends where the wrapping ended it (within the width, the next word not fitting) joins.
  UNWRAP_INLINE bool LinesUp(size_t indent) const { return held_gap_ && LinesUpInColumns(indent); }
  // The columns themselves, looked at only where the held line has a gap in its first column.
  [[gnu::noinline]] bool LinesUpInColumns(size_t indent) const {
    const unsigned char* const text = HeldText();
    const size_t n = HeldMeasured();
    size_t held[kMostColumns], next[kMostColumns], end, next_end;
    const size_t held_n = Rules::ColumnStarts(text, n, held_indent_, held, end);
    const size_t width = Measures().width;
    if (n < kMeasuredUnits && end <= width && width != 0 && !NextWordFits()) return false;
    const size_t next_n = Rules::ColumnStarts(next_text_, next_text_n_, indent, next, next_end);
    for (size_t i = 0, j = 0; i < held_n && j < next_n;) {
      if (held[i] == next[j]) return true;
      held[i] < next[j] ? ++i : ++j;
    }
    return false;
  }

  // Whether the start of the current line must be seen before the held line end is decided:
  // the held line may stand in columns with it (LinesUp).
  bool WaitsForColumns() const { return pending_ && held_gap_; }

  // Whether the current line, `indent` columns in, starts with a number that a greedy wrapper
  // carried down from the held line ("...in RFC" then "4648.  When"): it would not have fitted
  // there, where an item that the writer started on a line of its own mostly would have. After
  // an item marked so itself, it is the next item.
  bool CarriedNumber(const LineStart& start, size_t indent) const {
    return start.numbered && Measures().greedy && indent == held_indent_ && EndsInAWholeWord() &&
           !NextWordFits() && !Rules::Classify(HeldText(), HeldMeasured(), true).numbered;
  }

  // The first units of the held line's text past its indent, at most kMeasuredUnits: in the
  // piece being joined, or copied to start_.
  UNWRAP_INLINE const unsigned char* HeldText() const {
    return held_text_ != nullptr ? held_text_ : start_[line_ ^ 1];
  }
  UNWRAP_INLINE size_t HeldMeasured() const {
    return held_text_ != nullptr ? std::min(held_text_n_, kMeasuredUnits) : start_n_[line_ ^ 1];
  }

  // Whether the held line ends before ShortColumnOf the text's width, in a whole word: a word
  // broken at a hyphen goes on in the next line, however short the line.
  UNWRAP_INLINE bool HeldIsShort() const {
    if (Measures().short_at == 0 || !EndsInAWholeWord()) return false;
    const size_t column = EndsWithAStop(held_last_) ? Measures().stopped_at : Measures().short_at;
    return !Rules::Reaches(HeldText(), HeldMeasured(), held_indent_, column);
  }

  UNWRAP_INLINE bool EndsInAWholeWord() const {
    return held_ending_ == Ending::kOther || held_ending_ == Ending::kCjk;
  }

  // Whether the first word of the current line (in next_text_) would have fitted after the held
  // line within the text's width. A word of kMeasuredUnits units or more never fits.
  bool NextWordFits() const {
    size_t word = 0;
    while (word < next_text_n_ && !IsSpaceOrTab(Unit(next_text_, word))) ++word;
    if (word == kMeasuredUnits) return false;
    size_t columns = 0;
    for (size_t i = 0; i < word;) columns = Rules::CharColumnAfter(next_text_, word, i, columns);
    // It fits where the held line ends before the width less the word and a blank: measured
    // in one pass over the held line, where a greedy text asks it after nearly every line.
    const size_t width = Measures().width;
    return columns < width &&
           !Rules::Reaches(HeldText(), HeldMeasured(), held_indent_, width - columns);
  }

  // Whether the `n` units of the current line's start at `s` show its first word whole, as far
  // as NextWordFits looks.
  static bool ShowsItsWord(const unsigned char* s, size_t n) {
    if (n >= kMeasuredUnits) return true;
    for (size_t i = 0; i < n; ++i) {
      if (IsSpaceOrTab(Unit(s, i))) return true;
    }
    return false;
  }

  bool IndentedJoin(const LineStart& start, size_t indent) const {
    if (start.code || (held_code_ && held_indent_ > 0) ||
        (EndsLikeCode(held_last_) && !JustifiedProse())) {
      return false;
    }
    if (ListsParameters(indent)) return false;
    const unsigned char* const text = HeldText();
    const size_t n = HeldMeasured();
    if (indent != held_indent_ &&
        (indent < held_indent_ ||
         indent != Rules::HangOf(text, n, held_indent_, Measures().wrapped))) {
      return false;
    }
    // Two tag lines whose texts start in one column are two entries (or a table's rows).
    if (indent == held_indent_ && next_text_n_ > 0) {
      const size_t tag = Rules::TagOf(next_text_, next_text_n_, indent, Measures().wrapped, true);
      if (tag != 0 && tag == Rules::TagOf(text, n, held_indent_, Measures().wrapped, true))
        return false;
    }
    return Rules::Reaches(text, n, held_indent_, Measures().wrapped);
  }

  // Whether the held line ends in a comma deep in, kParameterIndent columns or more, and the
  // current line shares its indent: one parameter a line, lined up under a call's opening
  // bracket. Justified prose, padded to the width, ends in a comma as often.
  bool ListsParameters(size_t indent) const {
    return held_last_ == ',' && held_indent_ >= kParameterIndent && indent == held_indent_ &&
           !JustifiedProse();
  }

  // Whether the held line, ending as code does ("...; otherwise", "...the  test  and  ["), is
  // a line of justified prose: it reaches the text's width and pads a gap between two words,
  // as a typesetter does and a line of code does not.
  bool JustifiedProse() const {
    const size_t width = Measures().width;
    return width > 0 && Rules::Reaches(HeldText(), HeldMeasured(), held_indent_, width) &&
           Rules::Padded(HeldText(), HeldMeasured());
  }

  // Whether the start of the current line, `indent` columns in, must be seen before the held
  // line end is decided: the line shares the indent of a held tag line, and may be a tag line.
  bool WaitsForTag(size_t indent) const {
    if (!pending_ || indent == 0 || indent != held_indent_) return false;
    return Rules::TagOf(HeldText(), HeldMeasured(), held_indent_, Measures().wrapped, true) != 0;
  }

  // Whether the current line's first word must be seen before the held line end is decided.
  bool WaitsForWord() const { return pending_ && HeldIsShort(); }

  // Whether the current line's start must be seen to tell whether it goes on a block of
  // headers that the held line starts.
  bool WaitsForHeader() const {
    return pending_ && held_header_ && depth_ == 0 && indent_columns_ == 0;
  }

  // Whether the start of the current line, gathered in tag_, tells all that the held line end's
  // decision looks at.
  bool GatheredEnough() const {
    if (tag_n_ == kMeasuredUnits) return true;
    // Its columns are known at its end, or at kMeasuredUnits.
    if (WaitsForColumns()) return false;
    if (WaitsForWord() && !ShowsItsWord(tag_, tag_n_)) return false;
    if (WaitsForHeader() && Rules::HeaderOf(tag_, tag_n_, false) == Header::kUnsure) return false;
    return !WaitsForTag(indent_columns_) ||
           Rules::TagOf(tag_, tag_n_, indent_columns_, Measures().wrapped, false) != kUnsure;
  }

  // The current line's start, gathered in tag_, is now known as far as TagOf looks: it goes
  // through the usual steps, which judge the held line end by it.
  void ReplayTag() {
    tag_known_ = true;
    next_text_ = tag_;
    next_text_n_ = tag_n_;
    const size_t n = tag_n_;
    tag_n_ = 0;
    StartText(Unit(tag_, 0));
    Process(tag_, n);
  }

  // A run of a rule character turned out to be text.
  void RunIsText() {
    LineStart start = Text(rule_unit_, StartsLikeCode(rule_unit_, kEnd));
    // "--- a/x", a diff's old file, starts a new line.
    start.begins = phase_ == Phase::kRuleBlanks && rule_unit_ == '-' && rule_n_ == 3;
    Begin(start);
    StartWithRun(rule_unit_, rule_n_);
    phase_ = Phase::kBody;
  }

  // Where the text of the line content [p, q) starts and ends: past its leading blanks (looked
  // for only where it `begins` with one) and before its trailing spaces and tabs. False where
  // those are more than the pass holds.
  UNWRAP_INLINE static bool TextOf(const unsigned char* s, size_t p, size_t q, bool begins,
                                   size_t& first_text, size_t& text) {
    text = q;
    while (text > p && IsSpaceOrTab(Unit(s, text - 1))) --text;
    first_text = p;
    if (begins) {
      while (first_text < text && IsBlank(Unit(s, first_text))) ++first_text;
    }
    return q - text <= kMaxTrailingBlanks;
  }

  // Whether the line [p, ...), its text from first_text on, tells its place at once: its text
  // starts as plain text, past an indent that the pass may hold. Gives its start and indent.
  UNWRAP_INLINE static bool PlainStart(const unsigned char* s, size_t p, size_t first_text,
                                       size_t q, size_t units, LineStart& start, size_t& indent) {
    indent = 0;
    if (first_text != p) {
      if (first_text - p > kMaxIndent || !Rules::StartsAsText(s, first_text, units)) return false;
      for (size_t i = p; i < first_text; ++i) indent = Rules::ColumnAfter(indent, Unit(s, i));
    }
    // Only an indented line's shape matters (JoinsHeld).
    start = indent == 0 ? Text(Unit(s, first_text)) : Rules::TextStart(s, first_text, q);
    return true;
  }

  // The held line end is joined or kept as the line at p starts; returns where the line's bytes
  // go on from: past its indent where joined.
  UNWRAP_INLINE size_t DecideAt(size_t p, size_t first_text, const LineStart& start,
                                size_t indent) {
    const bool joined = pending_ && JoinsHeld(start, indent);
    if (pending_) Decide(joined, start.first);
    begins_ = !joined;
    code_ = start.code;
    next_text_n_ = 0;
    return joined ? first_text : p;
  }

  // A line whose start tells its place at once goes on past the piece: its start is taken,
  // and the rest of it is left to the general steps, from kBody on.
  UNWRAP_INLINE void StartOfLongLine(const unsigned char* s, size_t& p, size_t units, bool leads) {
    size_t first_text, text;
    // Blank so far, it may still turn out a blank line.
    if (!TextOf(s, p, units, leads, first_text, text) || first_text == text) return;
    LineStart start;
    size_t indent;
    if (!PlainStart(s, p, first_text, units, units, start, indent)) return;
    // Where the piece ends before the line shows whether it is a tag line, the general steps
    // gather its start.
    next_text_ = s + first_text * kS;
    next_text_n_ = std::min(text - first_text, kMeasuredUnits);
    if ((indent > 0 && next_text_n_ < kMeasuredUnits &&
         Rules::TagOf(next_text_, next_text_n_, indent, Measures().wrapped, false) == kUnsure &&
         WaitsForTag(indent)) ||
        (!ShowsItsWord(next_text_, next_text_n_) && WaitsForWord()) ||
        (next_text_n_ < kMeasuredUnits && WaitsForColumns())) {
      next_text_n_ = 0;
      return;
    }
    const size_t from = DecideAt(p, first_text, start, indent);
    blank_ = false;
    phase_ = Phase::kBody;
    indent_columns_ = indent;
    Put(s + from * kS, first_text - from);
    AddText(s + first_text * kS, text - first_text);
    AddBlanks(s + text * kS, units - text);
    p = units;
  }

  // Takes whole lines from p on while their start tells their place at once (plain text, an
  // indented line of it, a blank line) and they end inside the piece: what the general steps
  // would do for them, in one step per line. Leaves p at the first line it does not take.
  UNWRAP_INLINE void PlainLines(const unsigned char* s, size_t& p, size_t units) {
    while (p < units) {
      // The line after a header's first line goes the general steps, which see its start.
      if (pending_ && held_header_) [[unlikely]]
        return;
      const uint32_t u = Unit(s, p);
      const bool leads = IsBlank(u) || IsLineEnd(u);  // an indent, or a blank line
      if (!leads && !Rules::StartsAsText(s, p, units)) return;
      const size_t q = p + FindLineEnd<Units>(s + p * kS, units - p);
      if (q == units) {
        StartOfLongLine(s, p, units, leads);
        return;
      }
      size_t end = 1;
      if (Unit(s, q) == kCr) {
        if (q + 1 == units) return;
        if (Unit(s, q + 1) == kLf) end = 2;
      }
      size_t first_text, text;
      if (!TextOf(s, p, q, leads, first_text, text)) return;
      if (first_text == text) {
        // A blank line: never joined.
        if (pending_) Decide(false, u);
        after_blank_ = true;
        Put(s + p * kS, q + end - p);
        p = q + end;
        continue;
      }
      if (meet_ && end == 1 && Unit(s, q) == kLf) [[unlikely]] {
        // A page's end, LF LF FF, is one line end (EndPage); where the piece ends before it
        // shows, the general steps wait for it.
        if (q + 2 >= units) return;
        if (Unit(s, q + 1) == kLf && Unit(s, q + 2) == kFf) end = kPageEnd;
      }
      LineStart start;
      size_t indent;
      if (!PlainStart(s, p, first_text, q, units, start, indent)) return;
      next_text_ = s + first_text * kS;
      next_text_n_ = std::min(text - first_text, kMeasuredUnits);
      const size_t from = DecideAt(p, first_text, start, indent);
      const size_t seen = std::min(kWindow, text - first_text);
      const Ending ending = Rules::EndingOf(s + (text - seen) * kS, seen);
      if (meet_) [[unlikely]]
        held_sentence_ = Rules::EndsWithASentence(s + (text - seen) * kS, seen);
      // Only what a joined end may drop waits unwritten.
      const size_t keep = Rules::Droppable(ending);
      Put(s + from * kS, text - from - keep);
      if (q > text) blanks_[line_].Append(s + text * kS, q - text);
      Hold(ending, s + (text - keep) * kS, keep, s + q * kS, end, indent, s + first_text * kS,
           text - first_text, Unit(s, text - 1));
      if (ending == Ending::kHyphenAfterLetter && words_ != nullptr) [[unlikely]] {
        HoldLeft(s + first_text * kS, text - 1 - first_text, true);
      }
      p = q + end;
    }
  }

  // The line end held back is joined or kept.
  UNWRAP_INLINE void Decide(bool joined, char32_t next_first) {
    pending_ = false;
    const Joint joint = joined ? Rules::JointOf(held_ending_, dehyphenate_, next_first) : Joint{};
    const bool waits = joined && words_ != nullptr && held_ending_ == Ending::kHyphenAfterLetter &&
                       IsLetter(next_first);
    if (waits || gate_open_) [[unlikely]] {
      DecideByWords(joined, joint, waits);
      return;
    }
    PutFewRaw(held_tail_, held_tail_n_ - joint.dropped);
    BlankRun& held_blanks = blanks_[line_ ^ 1];
    if (!joined) {
      PutRaw(held_blanks.data(), held_blanks.units());
      PutFewRaw(held_end_, held_end_n_);
    } else if (joint.space) {
      PutRunRaw(kSpace, 1);
    }
    held_blanks.Clear();
  }

  // Decide where a word waits before the held line end, or the hyphen of its end waits for the
  // next line's first word.
  [[gnu::noinline]] void DecideByWords(bool joined, Joint joint, bool waits) {
    PutFew(held_tail_, held_tail_n_ - (waits ? 1 : joint.dropped));
    // A word that waits ends with its line.
    if (gate_open_) CloseGate(true);
    if (waits) OpenGate(joint.dropped == 1);
    BlankRun& held_blanks = blanks_[line_ ^ 1];
    if (!joined) {
      Put(held_blanks.data(), held_blanks.units());
      PutFew(held_end_, held_end_n_);
    } else if (joint.space) {
      PutRun(kSpace, 1);
    }
    held_blanks.Clear();
  }

  // The line's end, its `n` units at `end`, waits for the next line's start, with the line's
  // last `keep` units of text at `tail`, which end as `ending`, and its trailing blanks.
  // Its indent and first units (in start_, or `text` in the piece being joined) stay with it.
  UNWRAP_INLINE void Hold(Ending ending, const unsigned char* tail, size_t keep,
                          const unsigned char* end, size_t n, size_t indent,
                          const unsigned char* text, size_t text_n, uint32_t last) {
    pending_ = true;
    held_gap_ = Rules::HasEarlyColumnGap(
        text != nullptr ? text : start_[line_],
        text != nullptr ? std::min(text_n, kMeasuredUnits) : start_n_[line_], indent);
    held_indent_ = indent;
    held_code_ = code_;
    held_begins_ = begins_;
    held_depth_ = depth_;
    held_last_ = last;
    held_text_ = text;
    held_text_n_ = text_n;
    // A paragraph's first line may start a block of headers.
    held_header_ = false;
    if (after_blank_ && indent == 0 && depth_ == 0 && !meet_) [[unlikely]] {
      held_header_ =
          (text != nullptr ? Rules::HeaderOf(text, std::min(text_n, kMeasuredUnits), true)
                           : Rules::HeaderOf(start_[line_], start_n_[line_], true)) == Header::kYes;
    }
    after_blank_ = false;
    held_ending_ = ending;
    held_tail_n_ = keep;
    // At most two units stay unwritten; the bound also tells the compiler so.
    const size_t tail_bytes = std::min(keep * kS, sizeof held_tail_);
    for (size_t i = 0; i < tail_bytes; ++i) held_tail_[i] = tail[i];
    for (size_t i = 0; i < n * kS; ++i) held_end_[i] = end[i];
    held_end_n_ = n;
    line_ ^= 1;
    start_n_[line_] = 0;
  }

  // In a PDF's text a line's LF and then an empty line's LF wait (open_) for a form feed: LF LF
  // FF is one line end, a page's, which a joined line end drops as it does any; where `next` is
  // another unit, or kEnd for none, they end the line and the empty line. `next` LF after one LF
  // makes two.
  void EndPage(uint32_t next) {
    unsigned char page[kPageEnd * kS];
    Units::Store(page, kLf);
    Units::Store(page + kS, kLf);
    Units::Store(page + 2 * kS, kFf);
    const size_t lfs = open_ == Open::kTwoLfs ? 2 : 1;
    open_ = Open::kNone;
    if (next == kLf) {
      open_ = Open::kTwoLfs;
    } else if (next == kFf && lfs == 2) {
      EndLine(page, kPageEnd);
    } else {
      EndLine(page, 1);
      if (lfs == 2) EndLine(page, 1);
    }
  }

  // The line ends with the `n` units at `end` (none at the end of the text).
  void EndLine(const unsigned char* end, size_t n) {
    if (phase_ == Phase::kTag) ReplayTag();
    switch (phase_) {
      case Phase::kStart:  // empty: blank, never joined
      case Phase::kQuote:  // a quote's empty line: blank, never joined
      case Phase::kLeading: Begin(kListItem); break;
      case Phase::kHead:
        SeeDiffStart(head_, head_n_);
        Begin(Rules::Classify(head_, head_n_, true));
        Body(head_, head_n_);
        head_n_ = 0;
        break;
      case Phase::kRule:
      case Phase::kRuleBlanks:
        // "-- " alone starts a signature.
        if (depth_ == 0 && phase_ == Phase::kRuleBlanks && rule_unit_ == '-' && rule_n_ == 2) {
          signing_ = true;
          signed_ = 0;
        }
        Begin(RunAlone(rule_unit_, rule_n_));
        StartWithRun(rule_unit_, rule_n_);
        break;
      default: break;
    }
    if (hunk_head_) {
      hunk_head_ = false;
      hunk_open_ = Rules::HunkCounts(start_[line_], start_n_[line_], hunk_old_, hunk_new_);
      hunk_at_ = line_at_;
    }
    if (opening_ && !info_words_) {
      own_ = true;
      fence_open_ = true;
      fence_unit_ = rule_unit_;
      fence_n_ = rule_n_;
      fence_at_ = line_at_;
      fence_indent_ = indent_columns_;
      fence_depth_ = depth_;
    }
    opening_ = false;
    own_ = own_ || ruling_;
    ruling_ = false;
    BlankRun& run = blanks_[line_];
    if (blank_ || own_) {
      PutUnwritten();
      Put(run.data(), run.units());
      run.Clear();
      PutFew(end, n);
    } else {
      const Ending ending = Rules::EndingOf(window_, window_n_);
      if (meet_) [[unlikely]]
        held_sentence_ = Rules::EndsWithASentence(window_, window_n_);
      Hold(ending, window_ + (window_n_ - unwritten_) * kS, unwritten_, end, n, indent_columns_,
           nullptr, 0, window_n_ > 0 ? Unit(window_, window_n_ - 1) : 0);
      // The tail holds all of a line's text that is shorter than it.
      if (ending == Ending::kHyphenAfterLetter && words_ != nullptr) [[unlikely]] {
        HoldLeft(tail_, tail_n_ - 1, tail_n_ < kTail);
      }
    }
    phase_ = Phase::kStart;
    own_ = false;
    code_ = false;
    line_diff_ = DiffStart::kNone;
    after_blank_ = blank_ && depth_ == 0;
    blank_ = true;
    window_n_ = 0;
    tail_n_ = 0;
    unwritten_ = 0;
    indent_columns_ = 0;
    depth_ = 0;
    start_n_[line_] = 0;
  }

  // The line's text starts with `u`, past its indent if any.
  void StartText(uint32_t u) {
    blank_ = false;
    if (!tag_known_ &&
        (WaitsForTag(indent_columns_) || WaitsForWord() || WaitsForHeader() || WaitsForColumns())) {
      phase_ = Phase::kTag;
    } else if (OpeningOfUnit(u) == Opening::kRule) {
      rule_unit_ = u;
      rule_n_ = 0;
      phase_ = Phase::kRule;
    } else {
      phase_ = Phase::kHead;
    }
  }

  // The first bytes were no byte-order mark after all: they are text.
  void ReplayMark() {
    unsigned char gathered[3];
    const size_t n = head_n_;
    std::memcpy(gathered, head_, n);
    head_n_ = 0;
    phase_ = Phase::kStart;
    Process(gathered, n);
  }

  void Process(const unsigned char* s, size_t units) {
    size_t p = 0;
    while (p < units) {
      const unsigned char* const at = s + p * kS;
      const uint32_t u = Units::Load(at);
      if (phase_ == Phase::kMark) {
        // The mark is copied and the first line read as if it started after it.
        if constexpr (Units::kUtf8) {
          static constexpr unsigned char kMark[3] = {0xEF, 0xBB, 0xBF};
          if (u != kMark[head_n_]) {
            ReplayMark();
            continue;
          }
          head_[head_n_] = kMark[head_n_];
          ++head_n_;
          ++p;
          if (head_n_ == 3) {
            Put(head_, 3);
            head_n_ = 0;
            phase_ = Phase::kStart;
          }
        } else {
          if (u == kByteOrderMark) {
            Put(at, 1);
            ++p;
          }
          phase_ = Phase::kStart;
        }
        continue;
      }
      if (open_ == Open::kCr) {
        open_ = Open::kNone;
        unsigned char cr_lf[2 * kS];
        Units::Store(cr_lf, kCr);
        Units::Store(cr_lf + kS, kLf);
        if (u == kLf) {
          EndLine(cr_lf, 2);
          ++p;
        } else {
          EndLine(cr_lf, 1);
        }
        continue;
      }
      if (open_ != Open::kNone) [[unlikely]] {
        const bool second = u == kLf && open_ == Open::kLf;
        const bool page = u == kFf && open_ == Open::kTwoLfs;
        EndPage(second ? kLf : page ? kFf : kEnd);
        if (second || page) ++p;
        continue;
      }
      if (IsLineEnd(u)) {
        // An empty line starts at its line end.
        if (phase_ == Phase::kStart) line_at_ = base_ + p;
        if (u == kLf && meet_ && !blank_) [[unlikely]] {
          // It may end a page: the units after it tell.
          open_ = Open::kLf;
          ++p;
        } else if (u == kLf) {
          EndLine(at, 1);
          ++p;
        } else if (p + 1 == units) {
          open_ = Open::kCr;
          ++p;
        } else {
          const size_t n = Unit(at, 1) == kLf ? 2 : 1;
          EndLine(at, n);
          p += n;
        }
        continue;
      }
      switch (phase_) {
        case Phase::kMark: break;
        case Phase::kStart:
          // Inside a fence every line takes the general steps, which see it.
          if (const size_t before = p; !fence_open_ && !signing_ && !hunk_open_ && !git_head_ &&
                                       !header_block_ && (PlainLines(s, p, units), p != before)) {
            break;
          }
          line_at_ = base_ + p;
          line_first_ = u;
          if (IsBlank(u)) {
            phase_ = Phase::kLeading;
          } else if (u == '>') {
            phase_ = Phase::kQuote;
            mark_blank_ = true;
          } else {
            StartText(u);
          }
          break;
        case Phase::kQuote:
          // ">", then at most one space or tab, as often as they come; the line's text after.
          if (u == '>' || (IsSpaceOrTab(u) && !mark_blank_)) {
            if (u == '>') ++depth_;
            mark_blank_ = u != '>';
            if (pending_ && indent_.units() + 1 > kMaxIndent) {
              // Marks longer than the pass holds: the line end before them is kept.
              Decide(false, kNoChar);
              Put(indent_.data(), indent_.units());
              indent_.Clear();
            }
            if (pending_) {
              indent_.Append(at, 1);
            } else {
              Put(at, 1);
            }
            ++p;
          } else if (IsBlank(u)) {
            // Indented past its marks: its indent is counted from there.
            phase_ = Phase::kLeading;
          } else {
            StartText(u);
          }
          break;
        case Phase::kLeading: {
          size_t k = p;
          while (k < units && IsBlank(Unit(s, k))) ++k;
          for (size_t i = p; i < k; ++i) {
            indent_columns_ = Rules::ColumnAfter(indent_columns_, Unit(s, i));
          }
          if (pending_ && indent_.units() + (k - p) > kMaxIndent) {
            // An indent longer than the pass holds: the line end before it is kept.
            Decide(false, kNoChar);
            Put(indent_.data(), indent_.units());
            indent_.Clear();
          }
          if (pending_) {
            indent_.Append(at, k - p);
          } else {
            Put(at, k - p);
          }
          p = k;
          if (p < units && !IsLineEnd(Unit(s, p))) StartText(Unit(s, p));
          break;
        }
        case Phase::kRule:
          if (u == rule_unit_) {
            // Counted only up to one past the longest rule: a longer run is text.
            const size_t limit = std::min(units, p + (kMaxRuleLength + 1 - rule_n_));
            size_t k = p + 1;
            while (k < limit && Unit(s, k) == u) ++k;
            rule_n_ += k - p;
            p = k;
            if (rule_n_ > kMaxRuleLength) RunIsText();
          } else if (IsSpaceOrTab(u)) {
            if (const LineStart start = RunBeforeABlank(rule_unit_, rule_n_); start.decided) {
              Begin(start);
              StartWithRun(rule_unit_, rule_n_);
              phase_ = Phase::kBody;
            } else {
              phase_ = Phase::kRuleBlanks;
            }
          } else {
            RunIsText();
          }
          break;
        case Phase::kRuleBlanks:
          if (IsSpaceOrTab(u)) {
            size_t k = p + 1;
            while (k < units && IsSpaceOrTab(Unit(s, k))) ++k;
            if (blanks_[line_].units() + (k - p) > kMaxTrailingBlanks) {
              RunIsText();
              break;
            }
            AddBlanks(at, k - p);
            p = k;
          } else if (rule_n_ >= 2 && IsTableRuleUnit(rule_unit_) && IsTableRuleUnit(u)) {
            // Runs of - or = with blanks between: a plain table's rule under its header
            // starts a line, and keeps its end where the rest of it is such runs too.
            Begin(kListItem);
            StartWithRun(rule_unit_, rule_n_);
            phase_ = Phase::kBody;
            ruling_ = true;
          } else {
            RunIsText();
          }
          break;
        case Phase::kHead: {
          LineStart start;
          if (head_n_ == 0) {
            const size_t n = std::min(units - p, kHead);
            start = Rules::Classify(at, n, false);
            if (!start.decided) {
              std::memcpy(head_, at, n * kS);
              head_n_ = n;
              p += n;
              break;
            }
            SeeDiffStart(at, n);
            Begin(start);
          } else {
            std::memcpy(head_ + head_n_ * kS, at, kS);
            ++head_n_;
            ++p;
            start = Rules::Classify(head_, head_n_, false);
            if (!start.decided) break;
            SeeDiffStart(head_, head_n_);
            Begin(start);
            Body(head_, head_n_);
            head_n_ = 0;
          }
          phase_ = Phase::kBody;
          break;
        }
        case Phase::kBody: {
          const size_t k = FindLineEnd<Units>(at, units - p);
          Body(at, k);
          p += k;
          break;
        }
        case Phase::kTag: {
          const size_t k = std::min(FindLineEnd<Units>(at, units - p), kMeasuredUnits - tag_n_);
          std::memcpy(tag_ + tag_n_ * kS, at, k * kS);
          tag_n_ += k;
          p += k;
          if (GatheredEnough()) ReplayTag();
          break;
        }
      }
    }
    // A line held from this piece keeps the first units of its text past it.
    if (pending_ && held_text_ != nullptr) {
      const size_t n = std::min(held_text_n_, kMeasuredUnits);
      std::memcpy(start_[line_ ^ 1], held_text_, n * kS);
      start_n_[line_ ^ 1] = n;
    }
    held_text_ = nullptr;
    base_ += units;
  }

  const bool dehyphenate_;
  // The text's words, where they decide a hyphen at a joined end (with dehyphenate_ only).
  const std::shared_ptr<const TextWords> words_;
  // The columns of the text's width, and of its quotes' past their marks.
  const Columns text_columns_;
  const Columns quote_columns_;
  // The text's paragraphs meet without an empty line (TextProfile): a line that ends a sentence
  // before one that starts one ends a paragraph.
  const bool meet_;
  const bool unwrapped_;  // TextProfile::unwrapped: no line end joins
  unsigned char* out_ = nullptr;
  Phase phase_;
  // A line end that its units so far leave open: a CR whose LF may come next, or the first LF or
  // two of a page's end (EndPage).
  enum class Open : uint8_t { kNone, kCr, kLf, kTwoLfs };
  Open open_ = Open::kNone;
  // UTF-16: a byte that waits for the other byte of its unit.
  bool has_odd_ = false;
  unsigned char odd_ = 0;

  // The current line.
  bool blank_ = true;  // only blanks so far
  bool own_ = false;
  bool code_ = false;     // its text starts as a line of code does
  uint64_t line_at_ = 0;  // where it starts, in units from the pass's start
  uint64_t base_ = 0;     // the units of the pieces before this one

  // The fenced block of code that the current line is in, if any.
  bool fence_open_ = false;
  uint32_t fence_unit_ = 0;
  size_t fence_n_ = 0;
  uint64_t fence_at_ = 0;  // where its opening line starts
  size_t fence_indent_ = 0;
  size_t fence_depth_ = 0;  // the quote marks before its opening fence
  // A diff's hunk that the current line may be in: its lines still to come, old and new, and
  // where its header starts; its header is the current line. Git's header of a file.
  bool hunk_open_ = false;
  uint64_t hunk_old_ = 0;
  uint64_t hunk_new_ = 0;
  uint64_t hunk_at_ = 0;
  bool hunk_head_ = false;
  bool git_head_ = false;
  uint32_t line_first_ = 0;                 // the current line's first unit
  DiffStart line_diff_ = DiffStart::kNone;  // what its start says of a diff
  // A block of headers ("Name: value" lines and their indented lines) that the current line is
  // in, to a blank line; whether the line before was blank, or the text starts here.
  bool header_block_ = false;
  bool after_blank_ = true;
  // A signature, since its "-- " line: the lines of it so far.
  bool signing_ = false;
  size_t signed_ = 0;
  // The current line may open a fence: what follows its run so far.
  bool opening_ = false;
  bool info_word_ = false;   // a unit past the run that is no blank
  bool info_gap_ = false;    // a blank after it
  bool info_words_ = false;  // a second word, or a {directive}
  bool ruling_ = false;      // runs of - or = and blanks so far, past a first run and blanks
  bool begins_ = true;       // the line end before it was kept
  size_t indent_columns_ = 0;
  size_t depth_ = 0;         // its quote marks ">"
  bool mark_blank_ = false;  // the last unit of its marks is a blank, or none came yet
  BlankRun indent_;          // its indent, while the line end before it waits for its start
  // The first units of its text past its indent, and of the held line's.
  unsigned char start_[2][kMeasuredUnits * kS];
  size_t start_n_[2] = {};
  unsigned char head_[kHead * kS];  // its first units while they do not tell its place yet
  size_t head_n_ = 0;
  unsigned char tag_[kMeasuredUnits * kS];  // its first units while it may be a tag line
  size_t tag_n_ = 0;
  bool tag_known_ = false;  // its start has been gathered and is being replayed
  // Its first units of text where the held line end's decision may look at them (TagOf).
  const unsigned char* next_text_ = nullptr;
  size_t next_text_n_ = 0;
  uint32_t rule_unit_ = 0;
  size_t rule_n_ = 0;
  unsigned char window_[kWindow * kS];  // the last units of its text
  size_t window_n_ = 0;
  unsigned char tail_[kTail * kS];  // more of them, where words_ decide hyphens
  size_t tail_n_ = 0;
  size_t unwritten_ = 0;  // of those, the last ones not yet written
  // The trailing blanks of the current line, and of the line before while its end is held.
  BlankRun blanks_[2];
  int line_ = 0;

  // The line before, while its line end waits for the current line's start.
  bool pending_ = false;
  size_t held_indent_ = 0;
  bool held_begins_ = true;
  size_t held_depth_ = 0;
  uint32_t held_last_ = 0;
  bool held_sentence_ = false;  // it ends a sentence, where meet_ asks
  bool held_code_ = false;
  bool held_header_ = false;  // it is a paragraph's first line, a header's "Name: value"
  bool held_gap_ = false;     // a gap in its first column (HasEarlyColumnGap)
  // Its text in the piece being joined, until the piece's end copies its start to start_.
  const unsigned char* held_text_ = nullptr;
  size_t held_text_n_ = 0;
  Ending held_ending_ = Ending::kOther;
  unsigned char held_tail_[kUnwritten * kS];
  size_t held_tail_n_ = 0;
  unsigned char held_end_[kPageEnd * kS];
  size_t held_end_n_ = 0;
  // The units before its hyphen, where it ends in one after a letter and words_ decide it.
  unsigned char held_left_[kLeftUnits * kS];
  size_t held_left_n_ = 0;
  bool held_left_whole_ = false;

  // A joined end's hyphen that waits for the next line's first word (OpenGate).
  bool gate_open_ = false;
  bool gate_drops_ = false;  // what the letter rule does with it
  unsigned char gate_left_[kLeftUnits * kS];
  size_t gate_left_n_ = 0;
  bool gate_left_whole_ = false;
  unsigned char gate_[kRightUnits * kS];
  size_t gate_n_ = 0;
};

static_assert(kLongestStart < kHead, "a line's start fits the head it is gathered in");

}  // namespace

std::unique_ptr<ParagraphPass> MakeParagraphPass(Encoding encoding, bool dehyphenate,
                                                 const TextProfile& profile, bool at_start) {
  switch (encoding) {
    case Encoding::kUtf16Le: return std::make_unique<Pass<Utf16Le>>(dehyphenate, profile, at_start);
    case Encoding::kUtf16Be: return std::make_unique<Pass<Utf16Be>>(dehyphenate, profile, at_start);
    case Encoding::kBytes: break;
  }
  return std::make_unique<Pass<Bytes>>(dehyphenate, profile, at_start);
}

size_t FindParagraphSeam(const unsigned char* s, size_t from, size_t to, size_t n,
                         Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf16Le: return 2 * LineRules<Utf16Le>::FindSeam(s, from / 2, to / 2, n / 2);
    case Encoding::kUtf16Be: return 2 * LineRules<Utf16Be>::FindSeam(s, from / 2, to / 2, n / 2);
    case Encoding::kBytes: break;
  }
  return LineRules<Bytes>::FindSeam(s, from, to, n);
}

namespace {

template <class Char>
std::basic_string<Char> JoinWhole(std::basic_string_view<Char> text, Encoding encoding,
                                  bool dehyphenate) {
  const size_t bytes = text.size() * sizeof(Char);
  const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
  const std::unique_ptr<ParagraphPass> pass =
      MakeParagraphPass(encoding, dehyphenate, ProfileOf(in, bytes, encoding, dehyphenate));
  std::basic_string<Char> joined(text.size() + ParagraphPass::kSlack / sizeof(Char), Char{});
  auto* const out = reinterpret_cast<unsigned char*>(joined.data());
  size_t n = pass->Feed(in, bytes, out);
  n += pass->Finish(out + n);
  joined.resize(n / sizeof(Char));
  return joined;
}

}  // namespace

std::string JoinParagraphs(std::string_view text, bool dehyphenate) {
  return JoinWhole(text, Encoding::kBytes, dehyphenate);
}

std::string JoinParagraphsOfInput(std::string_view input, bool dehyphenate) {
  const auto* first = reinterpret_cast<const unsigned char*>(input.data());
  return JoinWhole(input, EncodingOf(first, input.size()), dehyphenate);
}

std::u16string JoinParagraphs(std::u16string_view text, bool dehyphenate) {
  constexpr Encoding kNative =
      std::endian::native == std::endian::little ? Encoding::kUtf16Le : Encoding::kUtf16Be;
  return JoinWhole(text, kNative, dehyphenate);
}

}  // namespace unwrap
