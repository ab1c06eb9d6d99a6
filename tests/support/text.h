// Sample input for runs: fixed texts, and hard-wrapped prose made up on the spot.
#pragma once

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/encoding.h"

namespace unwrap::test {

// `lines` one after the other, over and over, cut to `size` bytes.
template <size_t kLines>
std::string Cycled(const std::string (&lines)[kLines], size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += lines[i % kLines];
  text.resize(size);
  return text;
}

// Hard-wrapped prose with every kind of line end, `size` bytes of it.
inline std::string Prose(size_t size) {
  const std::string lines[] = {"A line that runs on\r\n",
                               "and ends here.\r\n",
                               "Quoted.\"\r\n",
                               "LF alone\n",
                               "Really?\r\n",
                               "\r\n",
                               "lone CR\r",
                               "Yes!\r\n"};
  return Cycled(lines, size);
}

// Hard-wrapped running text: sentences of common words with the marks, quotes and paragraph
// breaks of real prose. At least `size` bytes of it (cut to exactly `size`), lines at most about
// `width` bytes, each ended by `line_end`; a blank line between paragraphs.
inline std::string WrappedProse(size_t size, unsigned seed, size_t width = 60,
                                const std::string& line_end = "\r\n") {
  static const char* const kWords[] = {
      "the",   "of",      "and",    "a",      "to",    "in",     "is",      "it",    "that",
      "was",   "for",     "on",     "with",   "as",    "his",    "they",    "at",    "be",
      "this",  "from",    "have",   "or",     "by",    "one",    "had",     "not",   "but",
      "what",  "all",     "were",   "when",   "we",    "there",  "can",     "an",    "your",
      "which", "their",   "said",   "if",     "do",    "will",   "each",    "about", "how",
      "up",    "out",     "them",   "then",   "she",   "many",   "some",    "so",    "these",
      "would", "other",   "into",   "has",    "more",  "her",    "two",     "like",  "him",
      "see",   "time",    "could",  "no",     "make",  "than",   "first",   "been",  "its",
      "river", "morning", "letter", "window", "quiet", "houses", "Мир",     "naïve", "café",
      "years", "walked",  "under",  "never",  "light", "garden", "whether", "came",  "long"};
  static const char* const kEnds[] = {".", ".", ".", "!", "?", ".\"", "?\"", ".)", "...", ";"};
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  std::string text, line;
  bool capital = true;
  auto end_line = [&] {
    text += line + line_end;
    line.clear();
  };
  while (text.size() < size) {
    std::string word = kWords[pick(std::size(kWords))];
    if (capital && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
    capital = false;
    if (pick(9) == 0) {
      word += kEnds[pick(std::size(kEnds))];
      capital = true;
    } else if (pick(12) == 0) {
      word += ",";
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) end_line();
    line += (line.empty() ? "" : " ") + word;
    if (capital && pick(8) == 0) {  // a paragraph ends
      end_line();
      text += line_end;
    }
  }
  text.resize(size);
  return text;
}

// `text` after a paragraph wrapped at 72 columns and an empty line, each line ended by
// `line_end`: a text of short lines alone has no width and joins nothing in paragraph mode;
// beside the paragraph its lines join by the other rules.
inline std::string AfterAWrappedParagraph(const std::string& text,
                                          const std::string& line_end = "\n") {
  std::string paragraph = WrappedProse(600, 7, 72, line_end);
  paragraph.resize(paragraph.rfind(line_end));
  return paragraph + line_end + line_end + text;
}

// `text`, whose lines end in `line_end`, without its empty lines: its paragraphs become one.
// A last line without an end gets one.
inline std::string WithoutEmptyLines(const std::string& text, const std::string& line_end) {
  std::string kept;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(line_end, at), text.size());
    if (end > at) kept += text.substr(at, end - at) + line_end;
    at = end + line_end.size();
  }
  return kept;
}

// The words of WrappedProse(size, seed) as one paragraph, wrapped again at `width` bytes: every
// line but the last is as full as the next word lets it be, so that no line ends short.
inline std::string OneWrappedParagraph(size_t size, unsigned seed, size_t width,
                                       const std::string& line_end) {
  const std::string prose = WrappedProse(size, seed, width, "\n");
  std::string text, line;
  for (size_t at = 0; at < prose.size();) {
    const size_t from = prose.find_first_not_of(" \n", at);
    if (from == std::string::npos) break;
    const size_t to = std::min(prose.find_first_of(" \n", from), prose.size());
    if (!line.empty() && line.size() + 1 + (to - from) > width) {
      text += line + line_end;
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line.append(prose, from, to - from);
    at = to;
  }
  return text + line + line_end;
}

// Text as it comes out of a PDF, and the same paragraphs one to a line.
struct PdfText {
  std::string text;
  std::string paragraphs;
};

// `paragraphs` paragraphs of running text as a PDF's text gives them: no empty line between
// them, and lines set in a proportional font, a narrow letter taking half a wide one's room, so
// that a full line takes from about 90 to 120 characters (a wrapper's lines all end within a
// word of one width), and one line in eight or so two printed lines. With `pages`, a page ends
// after 30 lines or more, inside a paragraph or at its end, in an empty line and a form feed
// (which the paragraph's line drops inside it). A sentence
// ends only with its paragraph, in . ? or :, or in .) or .’; the next starts with a capital, É
// among them.
inline PdfText PdfCopy(size_t paragraphs, unsigned seed, bool pages) {
  static const char* const kWords[] = {
      "the",   "of",      "and",    "a",      "to",    "in",     "is",      "it",
      "that",  "was",     "for",    "on",     "with",  "as",     "they",    "at",
      "from",  "have",    "or",     "by",     "one",   "had",    "not",     "but",
      "river", "morning", "letter", "window", "quiet", "houses", "naïve",   "café",
      "years", "walked",  "under",  "never",  "light", "garden", "whether", "came,"};
  static const char* const kEnds[] = {".", ".", ".", "?", ":", ".)", ".\u2019"};
  // The room that a line's characters take, in sixths of a wide letter: lean letters and marks
  // 2, capitals and m and w 6, the others 3 (the later bytes of a UTF-8 character none).
  const auto room = [](const std::string& text) {
    size_t n = 0;
    for (const char c : text) {
      if ((c & 0xC0) == 0x80) continue;
      n += std::string_view(" iljtfr.,:;()'").find(c) != std::string_view::npos ? 2
           : (c >= 'A' && c <= 'Z') || c == 'm' || c == 'w'                     ? 6
                                                                                : 3;
    }
    return n;
  };
  constexpr size_t kMeasure = 300;
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  PdfText pdf;
  size_t lines = 0;
  for (size_t p = 0; p < paragraphs; ++p) {
    if (pages && lines >= 30) {
      pdf.text += "\n\f";
      pdf.paragraphs += "\n\f";
      lines = 0;
    }
    const size_t words = 3 + pick(60);
    std::string paragraph, line;
    size_t printed = 0;  // the room that the printed line takes so far
    for (size_t w = 0; w < words; ++w) {
      std::string word = kWords[pick(std::size(kWords))];
      if (w == 0 && pick(8) == 0) {
        word = "\u00C9t\u00E9";
      } else if (w == 0) {
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
      }
      if (w + 1 == words) word += kEnds[pick(std::size(kEnds))];
      if (printed > 0 && printed + room(" ") + room(word) > kMeasure) {
        printed = 0;
        // Now and then two printed lines come as one, as a PDF's text may give them.
        if (pick(8) != 0) {
          pdf.text += line + "\n";
          ++lines;
          line.clear();
          // A page may end inside a paragraph too.
          if (pages && lines >= 30 && pick(2) == 0) {
            pdf.text += "\n\f";
            lines = 0;
          }
        }
      }
      printed += room(word) + (printed > 0 ? room(" ") : 0);
      if (!line.empty()) line += ' ';
      line += word;
      if (!paragraph.empty()) paragraph += ' ';
      paragraph += word;
    }
    pdf.text += line + "\n";
    ++lines;
    pdf.paragraphs += paragraph + "\n";
  }
  return pdf;
}

// `blocks` blocks that each join to `joined` bytes: text, then line ends that go.
inline std::string BlocksJoiningTo(size_t blocks, size_t joined) {
  std::string text;
  for (size_t i = 0; i < blocks; ++i)
    text += std::string(joined, 'w') + std::string(1000 - joined, '\r');
  return text;
}

// The character `c` put after `units` in UTF-16: one unit, or a surrogate pair past U+FFFF.
inline void AppendUtf16(std::u16string& units, char32_t c) {
  if (c >= 0x10000) {
    units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    units += static_cast<char16_t>(c);
  }
}

// UTF-16 `units` as bytes in the given order, without a byte-order mark.
inline std::string UnitBytes(const std::u16string& units, bool big_endian) {
  std::string bytes;
  bytes.reserve(2 * units.size());
  for (const char16_t u : units) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes.push_back(big_endian ? high : low);
    bytes.push_back(big_endian ? low : high);
  }
  return bytes;
}

// `text` with each byte widened to a UTF-16 unit (so ASCII stays itself, and other bytes become
// the Latin-1 characters of their values), after the byte-order mark of its order.
inline std::string WidenedToUtf16(const std::string& text, bool big_endian) {
  std::u16string units = u"\uFEFF";
  for (const char c : text) units.push_back(static_cast<unsigned char>(c));
  return UnitBytes(units, big_endian);
}

// `text` as a run meets it, with the encoding the run reads it in.
struct Encoded {
  std::string bytes;
  Encoding encoding;
};

// `text` in every encoding: as bytes; widened to UTF-16 of either order after its byte-order
// mark; and, where a CR or LF comes in its first 500 bytes and no NUL, the same without the
// mark, which the zero high bytes of its units tell.
inline std::vector<Encoded> InEveryEncoding(const std::string& text) {
  std::vector<Encoded> all = {{text, Encoding::kBytes},
                              {WidenedToUtf16(text, false), Encoding::kUtf16Le},
                              {WidenedToUtf16(text, true), Encoding::kUtf16Be}};
  const std::string start = text.substr(0, 500);
  if (start.find_first_of("\r\n") != std::string::npos && start.find('\0') == std::string::npos) {
    all.push_back({WidenedToUtf16(text, false).substr(2), Encoding::kUtf16Le});
    all.push_back({WidenedToUtf16(text, true).substr(2), Encoding::kUtf16Be});
  }
  return all;
}

// Wrapped text with every kind of line that paragraph mode keeps or joins, `size` bytes of it:
// paragraphs, list items, a heading and its underline, quoted and indented lines, split words
// (one that the text writes with its hyphen), CJK, every kind of line end.
inline std::string ParagraphProse(size_t size) {
  const std::string lines[] = {"The quick brown\r\n",
                               "fox jumps over-\r\n",
                               "the lazy dog.\r\n",
                               "A well-known\r\n",
                               "word, a well-\r\n",
                               "known one.\r\n",
                               "\r\n",
                               "Title\r\n",
                               "=====\r\n",
                               "- an item\r\n",
                               "continued here\n",
                               "1. second\r\n",
                               "> quoted\r\n",
                               "  indented\r\n",
                               "exam-\r\n",
                               "ple of a split\r",
                               "word, soft\xC2\xAD\r\n",
                               "ly.\r\n",
                               "中文\r\n",
                               "文字\r\n",
                               "\t\r\n",
                               "# Head\r\n"};
  return Cycled(lines, size);
}

// An indented paragraph whose first line reaches column 62: it joins in a text of width 72,
// and stays apart in one of width 100.
inline const std::string kIndentedAt62 =
    "   An indented paragraph whose first line reaches column 62, a\n"
    "   line that a text wrapped at 72 columns would have wrapped.\n\n";

// A text whose first 8000 bytes are wrapped at 72 columns, then kIndentedAt62, then at least
// `size` bytes wrapped at 100: its start says 100, its first reads alone 72.
inline std::string WidthChangingProse(size_t size) {
  return WrappedProse(8000, 4, 72, "\n") + "\n" + kIndentedAt62 + WrappedProse(size, 5, 100, "\n");
}

// Two full blocks and a short end of wrapped lines, for the programs' end-to-end runs.
inline const std::string kText =
    std::string(995, 'w') + "end.\r\nnext line\r\nmore\n" + std::string(1200, 'v') + "\r\n";

}  // namespace unwrap::test
