// The paragraph pass fed a text in pieces, as a run feeds it, with a check of the room each
// call is allowed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "conversion/paragraphs.h"

namespace unwrap::test {

// The profile that a run learns of `text`, with its words where it dehyphenates.
inline TextProfile ProfileOfText(const std::string& text, Encoding encoding,
                                 bool dehyphenate = false) {
  return ProfileOf(reinterpret_cast<const unsigned char*>(text.data()), text.size(), encoding,
                   dehyphenate);
}

// The pass over `text` fed in pieces of the sizes `pieces` gives in turn (whatever is left at the
// end in one piece), from the text's start or, not `at_start`, from a seam inside it, by the
// profile of the text it is part of (`profile`), by its own where none is given. Fails the
// test where a call writes past the room it may use.
template <class Pieces>
std::string StreamParagraphs(const std::string& text, Encoding encoding, bool dehyphenate,
                             Pieces pieces, bool at_start = true,
                             const TextProfile* profile = nullptr) {
  constexpr unsigned char kUntouched = 0xA5;
  constexpr size_t kGuard = 16;
  const std::unique_ptr<ParagraphPass> pass =
      MakeParagraphPass(encoding, dehyphenate,
                        profile ? *profile : ProfileOfText(text, encoding, dehyphenate), at_start);
  const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
  std::string joined;
  std::vector<unsigned char> out;
  const auto take = [&](size_t n, size_t written) {
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<ptrdiff_t>(n) + ParagraphPass::kSlack,
                            out.end(), [&](unsigned char c) { return c == kUntouched; }))
        << "a call wrote past its room";
    EXPECT_LE(written, n + ParagraphPass::kSlack);
    joined.append(reinterpret_cast<const char*>(out.data()), std::min(written, out.size()));
  };
  for (size_t at = 0; at < text.size();) {
    const size_t n = std::min(text.size() - at, std::max<size_t>(1, pieces()));
    out.assign(n + ParagraphPass::kSlack + kGuard, kUntouched);
    take(n, pass->Feed(in + at, n, out.data()));
    at += n;
    // Never ahead of what it was given, so that a text may be joined in place.
    EXPECT_LE(joined.size(), at);
  }
  out.assign(ParagraphPass::kSlack + kGuard, kUntouched);
  take(0, pass->Finish(out.data()));
  EXPECT_LE(joined.size(), text.size());
  return joined;
}

// The text in one piece, from its start or, not `at_start`, from a seam inside it.
inline std::string StreamParagraphs(const std::string& text, Encoding encoding, bool dehyphenate,
                                    bool at_start = true, const TextProfile* profile = nullptr) {
  return StreamParagraphs(
      text, encoding, dehyphenate, [&] { return text.size(); }, at_start, profile);
}

// The text in pieces of random sizes from 1 to `largest` bytes.
inline std::string StreamParagraphsInPieces(const std::string& text, Encoding encoding,
                                            bool dehyphenate, std::mt19937& random,
                                            size_t largest) {
  std::uniform_int_distribution<size_t> size(1, largest);
  return StreamParagraphs(text, encoding, dehyphenate, [&] { return size(random); });
}

}  // namespace unwrap::test
