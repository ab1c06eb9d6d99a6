#include "conversion/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "conversion/paragraphs.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/paragraph_stream.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

size_t WidthOf(const std::string& text, Encoding encoding = Encoding::kBytes) {
  return ProfileOf(reinterpret_cast<const unsigned char*>(text.data()), text.size(), encoding)
      .width;
}

// About `size` bytes of ASCII words wrapped greedily at `width`: each line takes all the words
// that fit, and a blank line now and then ends a paragraph.
std::string Wrapped(size_t size, size_t width, const std::string& line_end = "\n") {
  static const char* const kWords[] = {"the",  "quiet",   "river", "of",      "and",   "a",
                                       "long", "morning", "in",    "letters", "under", "houses",
                                       "to",   "whether", "it",    "garden",  "came",  "light."};
  std::string text, line;
  for (size_t i = 0, lines = 0; text.size() < size; ++i) {
    const std::string word = kWords[i * 7 % std::size(kWords)];
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      text += line + line_end;
      line.clear();
      if (++lines % 9 == 0) text += line_end;
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return text + line + line_end;
}

// The columns of the widest line of an ASCII text without tabs: where a greedy wrapper wrapped.
size_t Widest(const std::string& text) {
  size_t widest = 0, column = 0;
  for (const char c : text) {
    column = c == '\n' || c == '\r' ? 0 : column + 1;
    widest = std::max(widest, column);
  }
  return widest;
}

// `n` lines of running text, each `columns` wide: words of four letters and a blank.
std::string Lines(size_t n, size_t columns, const std::string& line_end = "\n") {
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    std::string line;
    while (line.size() + 5 <= columns) line += line.empty() ? "word" : " word";
    line.resize(columns, 'x');
    text += line + line_end;
  }
  return text;
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Each line of `text` after a tab.
std::string Tabbed(const std::string& text) {
  std::string tabbed = "\t";
  for (const char c : text) tabbed += c == '\n' ? std::string("\n\t") : std::string(1, c);
  return tabbed;
}

TEST(Profile, TheWidthIsWhereTheTextsLinesWrap) {
  const std::string at72 = Wrapped(20000, 72);
  // A table of two columns whose rows outnumber the wrapped lines and end before them.
  std::string table = Wrapped(1500, 72) + "\n";
  for (int row = 0; row < 60; ++row) {
    table += "       abort(3)                        accept" + std::to_string(row % 10) + "(2)\n";
  }
  const struct {
    const char* name;
    std::string text;
    size_t width;
  } cases[] = {
      {"wrapped at 72", at72, 72},
      {"wrapped at 100", Wrapped(20000, 100), Widest(Wrapped(20000, 100))},
      {"wrapped at 60", Wrapped(20000, 60), Widest(Wrapped(20000, 60))},
      {"CR LF", Wrapped(20000, 72, "\r\n"), 72},
      {"a byte-order mark", "\xEF\xBB\xBF" + at72, 72},
      {"a table among paragraphs", table, 72},
      {"a tab reaches the next multiple of 8", Tabbed(Lines(20, 72 - 8)), 72},
      {"a poem: no line near a wrapper's width", Lines(3, 40) + "\n" + Lines(4, 52), 0},
      {"empty", "", 0},
      // The first kProfileLines lines tell it, whatever follows.
      {"wider lines past the first 1000", Lines(1000, 72) + Lines(3000, 100), 72},
      // A line that the bound of units cuts is not measured.
      {"a line cut at the bound",
       Lines((kProfileUnits - 200) / 73, 72) + std::string(400, 'x') + "\n", 72},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WidthOf(c.text), c.width) << c.name;
    for (const bool big_endian : {false, true}) {
      const Encoding encoding = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
      EXPECT_EQ(WidthOf(test::WidenedToUtf16(c.text, big_endian), encoding), c.width)
          << c.name << (big_endian ? ", UTF-16 BE" : ", UTF-16 LE");
    }
  }
}

TEST(Profile, APdfsTextIsOneWhoseParagraphsMeet) {
  const auto meet = [](const std::string& text, Encoding encoding) {
    return ProfileOf(reinterpret_cast<const unsigned char*>(text.data()), text.size(), encoding)
        .paragraphs_meet;
  };
  // Pages of five lines: a blank line before each form feed.
  std::string short_pages;
  for (int page = 0; page < 10; ++page) {
    short_pages += Lines(4, 100) + "The last line of a page.\n\n\f";
  }
  std::string pages_of_prose = Wrapped(20000, 72);
  for (size_t at = 0; (at = pages_of_prose.find('\n', at + 3000)) != std::string::npos;) {
    pages_of_prose.insert(at + 1, "\f");
  }
  const struct {
    const char* name;
    std::string text;
    bool meet;
  } cases[] = {
      {"a PDF's text, a form feed at each page", test::PdfCopy(60, 1, true).text, true},
      {"a PDF's text without its form feeds", test::PdfCopy(60, 1, false).text, true},
      {"a page's blank line before its form feed parts no paragraphs", short_pages, true},
      {"wrapped prose, an empty line between paragraphs", Wrapped(20000, 72), false},
      {"the same with a form feed at each page", pages_of_prose, false},
      {"wrapped lines without an empty line, none past the width", Lines(40, 72), false},
      {"one line after a form feed", "\fOne line of a page.\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(meet(c.text, Encoding::kBytes), c.meet) << c.name;
    for (const bool big_endian : {false, true}) {
      const Encoding encoding = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
      EXPECT_EQ(meet(test::WidenedToUtf16(c.text, big_endian), encoding), c.meet)
          << c.name << (big_endian ? ", UTF-16 BE" : ", UTF-16 LE");
    }
  }
}

size_t QuoteWidthOf(const std::string& text, Encoding encoding = Encoding::kBytes) {
  return ProfileOf(reinterpret_cast<const unsigned char*>(text.data()), text.size(), encoding)
      .quote_width;
}

// Each line of `text` after `marks`.
std::string Quoted(const std::string& text, const std::string& marks) {
  std::string quoted = marks;
  for (const char c : text) quoted += c == '\n' ? "\n" + marks : std::string(1, c);
  return quoted.substr(0, quoted.size() - marks.size());
}

TEST(Profile, AQuotesWidthIsThatOfItsTextPastTheMarks) {
  const std::string at72 = Wrapped(6000, 72);
  // Every other line one depth deeper: no two lines of one depth follow each other.
  std::string alternating;
  for (size_t i = 0; i < 80; ++i) alternating += (i % 2 ? "> > " : "> ") + Lines(1, 72);
  const struct {
    const char* name;
    std::string text;
    size_t width, quote_width;
  } cases[] = {
      {"no quote", at72, 72, 0},
      {"quoted with > and a blank", Quoted(at72, "> "), 74, 72},
      {"quoted twice", Quoted(at72, "> > "), 76, 72},
      {"quoted twice without a blank between", Quoted(at72, ">> "), 75, 72},
      {"marks without a blank", Quoted(at72, ">"), 73, 72},
      // The tab is the mark's blank: the text starts after it.
      {"a tab after the mark", Quoted(Tabbed(Lines(20, 72 - 8)), ">"), 72, 64},
      {"a reply at 60 to a mail at 72",
       Wrapped(9000, 60) + "\n" + Quoted(at72.substr(0, 3000), "> "), Widest(Wrapped(9000, 60)),
       72},
      {"depths that change at every line", alternating, 76, 0},
      {"an indented mark is no quote", Quoted(at72, "  > "), 76, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuoteWidthOf(c.text), c.quote_width) << c.name;
    EXPECT_EQ(WidthOf(c.text), c.width) << c.name;
    for (const bool big_endian : {false, true}) {
      const Encoding encoding = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
      EXPECT_EQ(QuoteWidthOf(test::WidenedToUtf16(c.text, big_endian), encoding), c.quote_width)
          << c.name << (big_endian ? ", UTF-16 BE" : ", UTF-16 LE");
    }
  }
}

TEST(Profile, AGreedyTextIsToldByWhereItsLinesEndWhereTheNextWordWouldHaveFitted) {
  // `n` lines of 30, 34, 38... columns under a paragraph wrapped greedily at 72: after each but
  // the last the next line's first word would have fitted, mostly with room to spare.
  const auto listed = [](size_t n) {
    std::string list = Wrapped(3000, 72) + "\n";
    for (size_t i = 0; i < n; ++i) list += Lines(1, 30 + 4 * i);
    return list;
  };
  // Lines that end a column or two short of where the next word would have fitted.
  const std::string balanced = Repeat(
      "The river had risen in the night, and by morning the lower road was\n"
      "a yard under water from the mill to the bridge, so that the carts which\n",
      9);
  const struct {
    const char* name;
    std::string text;
    bool greedy;
  } cases[] = {
      {"eight lines that ended on purpose", listed(9), true},
      {"seven tell nothing", listed(8), false},
      {"ends that just miss the next word: a balancing wrapper's", balanced, false},
      {"no width", Lines(12, 30) + Lines(12, 40), false},
      // Set in a proportional font, whose lines a count of characters does not tell.
      {"a PDF's text", test::PdfCopy(60, 1, true).text, false},
  };
  for (const auto& c : cases) {
    for (const Encoding encoding : {Encoding::kBytes, Encoding::kUtf16Le, Encoding::kUtf16Be}) {
      const std::string text = encoding == Encoding::kBytes
                                   ? c.text
                                   : test::WidenedToUtf16(c.text, encoding == Encoding::kUtf16Be);
      EXPECT_EQ(
          ProfileOf(reinterpret_cast<const unsigned char*>(text.data()), text.size(), encoding)
              .greedy,
          c.greedy)
          << c.name << ", encoding " << static_cast<int>(encoding);
    }
  }
}

TEST(Profile, ATextOfShortLinesWithoutAWidthJoinsNothing) {
  const std::string stanza =
      "Roses are red,\nViolets are blue,\nSugar is sweet,\nAnd so are you.\n\n";
  const std::string poem = stanza +
                           "The rose is red,\nThe violet's blue,\nThe honey's sweet,\n"
                           "And so are you.\n";
  const struct {
    const char* name;
    std::string text;
    bool unwrapped;
    std::string out;  // empty: as the other rules join it
  } cases[] = {
      {"a poem alone", poem, true, poem},
      {"seven short lines may be one narrow paragraph",
       stanza + "The rose is red,\nThe violet's blue,\nThe honey's sweet.\n", false,
       "Roses are red, Violets are blue, Sugar is sweet, And so are you.\n\nThe rose is red, The "
       "violet's blue, The honey's sweet.\n"},
      {"a poem after a wrapped paragraph", Wrapped(3000, 72) + "\n" + poem, false, ""},
      // Too few lines to give a width, but one of them as long as a wrapper's.
      {"a poem and a long last line", poem + Lines(1, 70), false, ""},
      {"a table's rows", Repeat("       abort(3)                        accept(2)\n", 12), true,
       Repeat("       abort(3)                        accept(2)\n", 12)},
  };
  for (const auto& c : cases) {
    for (const Encoding encoding : {Encoding::kBytes, Encoding::kUtf16Le, Encoding::kUtf16Be}) {
      SCOPED_TRACE(std::string(c.name) + ", encoding " +
                   std::to_string(static_cast<int>(encoding)));
      const std::string text = encoding == Encoding::kBytes
                                   ? c.text
                                   : test::WidenedToUtf16(c.text, encoding == Encoding::kUtf16Be);
      EXPECT_EQ(test::ProfileOfText(text, encoding, false).unwrapped, c.unwrapped);
      const std::string joined = test::StreamParagraphs(text, encoding, false);
      EXPECT_EQ(test::ParagraphOracle(text, encoding, false), joined);
      EXPECT_EQ(test::StreamParagraphs(text, encoding, false, [] { return 1; }), joined);
      if (!c.out.empty()) {
        EXPECT_EQ(joined, encoding == Encoding::kBytes
                              ? c.out
                              : test::WidenedToUtf16(c.out, encoding == Encoding::kUtf16Be));
      }
    }
  }
  EXPECT_EQ(JoinParagraphs(poem, false), poem);
}

TEST(Profile, OnlyTheBoundedStartCounts) {
  // What lies past kProfileBytes changes nothing, so a run that has read that much knows it.
  const std::string text = Wrapped(kProfileBytes + 5000, 72);
  for (const Encoding encoding : {Encoding::kBytes, Encoding::kUtf16Le}) {
    const std::string t = encoding == Encoding::kBytes ? text : test::WidenedToUtf16(text, false);
    EXPECT_EQ(WidthOf(t.substr(0, ProfileBytesOf(encoding)), encoding), WidthOf(t, encoding));
    EXPECT_EQ(WidthOf(t.substr(0, ProfileBytesOf(encoding)) + std::string(9000, 'x'), encoding),
              WidthOf(t, encoding));
  }
}

TEST(Profile, AnIndentedParagraphJoinsWhereItReachesFourFifthsOfTheTextsWidth) {
  // Three blanks, then words up to column `reach`; under it a line that starts with `next`.
  const auto indented = [](size_t reach, const std::string& next) {
    std::string first = "   An indented paragraph";
    while (first.size() < reach) first += first.size() + 5 <= reach ? " word" : "x";
    return std::pair{first, "   " + next + " line under it.\n"};
  };
  const struct {
    const char* name;
    std::string before;  // the text before the paragraph, which tells the width
    size_t reach;
    std::string next;
    bool joins;
  } cases[] = {
      {"width 72: column 62 is past 58", Wrapped(3000, 72) + "\n", 62, "a", true},
      {"width 100: column 62 is short of 80", Wrapped(3000, 100) + "\n", 62, "a", false},
      {"width 60: column 50 is past 48", Wrapped(3000, 60) + "\n", 50, "a", true},
      {"no width: the paragraph alone reaches 58", "", 58, "a", false},
  };
  for (const auto& c : cases) {
    const auto [first, second] = indented(c.reach, c.next);
    const std::string text = c.before + first + "\n" + second;
    const std::string paragraph = c.joins ? first + " " + second.substr(3) : first + "\n" + second;
    const std::string joined = JoinParagraphs(text, false);
    ASSERT_GE(joined.size(), paragraph.size()) << c.name;
    EXPECT_EQ(joined.substr(joined.size() - paragraph.size()), paragraph) << c.name;
    EXPECT_EQ(test::ParagraphOracle(text, Encoding::kBytes, false), joined) << c.name;
    EXPECT_EQ(test::StreamParagraphs(text, Encoding::kBytes, false, [] { return 1; }), joined)
        << c.name;
    const std::string utf16 = test::WidenedToUtf16(text, false);
    EXPECT_EQ(test::StreamParagraphs(utf16, Encoding::kUtf16Le, false),
              test::ParagraphOracle(utf16, Encoding::kUtf16Le, false))
        << c.name;
  }
}

TEST(Profile, AWideCharacterTakesTwoColumns) {
  // 36 ideographs are 72 columns, as a terminal sets them.
  std::string ideographs;
  for (int i = 0; i < 36; ++i) ideographs += i % 2 == 0 ? "\u4E2D" : "\u6587";
  std::string cjk;
  for (int i = 0; i < 30; ++i) cjk += ideographs + "\n";
  EXPECT_EQ(WidthOf(cjk), 72u);
  // Under a text of width 72, an indented line of 30 ideographs reaches column 63.
  const std::string first = "   " + ideographs.substr(0, 30 * 3);
  const std::string second = "   " + ideographs.substr(0, 6 * 3) + "\n";
  const std::string text = Wrapped(3000, 72) + "\n" + first + "\n" + second;
  const std::string joined = JoinParagraphs(text, false);
  EXPECT_EQ(joined.substr(joined.size() - first.size() - second.size() + 3),
            first + second.substr(3));
  EXPECT_EQ(test::ParagraphOracle(text, Encoding::kBytes, false), joined);
  EXPECT_EQ(test::StreamParagraphs(text, Encoding::kBytes, false, [] { return 1; }), joined);
}

}  // namespace
}  // namespace unwrap
