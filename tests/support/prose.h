// Hard-wrapped running text made up on the spot: sentences of common words with the marks,
// quotes and paragraph breaks of real prose, wrapped at a given width.
#pragma once

#include <random>
#include <string>

namespace unwrap::test {

// At least `size` bytes of text (cut to exactly `size`), lines at most about `width` bytes,
// each ended by `line_end`; a blank line between paragraphs.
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

}  // namespace unwrap::test
