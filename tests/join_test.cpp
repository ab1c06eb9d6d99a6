#include "conversion/join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/oracle.h"
#include "tests/support/text.h"

namespace unwrap {

// Names a path in failure messages.
void PrintTo(const JoinPath& path, std::ostream* os) { *os << path.name; }

namespace {

using JoinFunction = int (*)(const unsigned char*, unsigned char*);

// A margin past the output block that no path may touch.
constexpr size_t kGuard = 64;
constexpr unsigned char kUntouched = 0xA5;

std::string JoinWith(JoinFunction join, const std::string& block) {
  EXPECT_EQ(block.size(), static_cast<size_t>(kBlockSize));
  unsigned char out[kBlockSize + kGuard];
  std::fill(std::begin(out), std::end(out), kUntouched);
  const int n = join(reinterpret_cast<const unsigned char*>(block.data()), out);
  EXPECT_TRUE(std::all_of(out + kBlockSize, std::end(out), [](unsigned char c) {
    return c == kUntouched;
  })) << "wrote past the block";
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

// Every test below runs on each path of the pass, and on JoinBlock as callers see it.
class JoinPass : public testing::TestWithParam<JoinPath> {
 protected:
  std::string Join(const std::string& block) { return JoinWith(GetParam().join, block); }
};

std::vector<JoinPath> PathsUnderTest() {
  std::vector<JoinPath> paths = JoinPaths();
  paths.push_back({"chosen", JoinBlock});
  return paths;
}

INSTANTIATE_TEST_SUITE_P(Paths, JoinPass, testing::ValuesIn(PathsUnderTest()),
                         [](const testing::TestParamInfo<JoinPath>& info) {
                           return std::string(info.param.name);
                         });

// A block of letters with `bytes` at `pos`.
std::string BlockWith(const std::string& bytes, size_t pos) {
  std::string block(kBlockSize, 'x');
  block.replace(pos, bytes.size(), bytes);
  return block;
}

struct ByteCase {
  const char* name;
  std::string in;
  std::string out;
};

TEST_P(JoinPass, LineBreaksInsideABlock) {
  const ByteCase cases[] = {
      {"full stop ends a sentence", "x.\r\ny", "x.\r y"},
      {"exclamation mark ends a sentence", "x!\r\ny", "x!\r y"},
      {"question mark ends a sentence", "x?\r\ny", "x?\r y"},
      {"break inside a sentence", "x\r\ny", "x y"},
      {"blank line after a word", "x\r\n\r\ny", "x  y"},
      {"blank line after a sentence", "x.\r\n\r\ny", "x.\r  y"},
      {"LF alone after a mark", "x.\ny", "x. y"},
      {"CR alone after a mark", "x.\ry", "x.y"},
      {"closing quote after the mark", "x.\"\r\ny", "x.\" y"},
      {"blank before the break", "x \r\ny", "x  y"},
      {"UTF-8 and CP1251 pass through", "\xD0\x96\xC6\xFF.\r\n\x80", "\xD0\x96\xC6\xFF.\r \x80"},
      {"NUL bytes pass through", std::string("a\0\r\nb", 5), std::string("a\0 b", 4)},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The padding is plain letters, so the output is the case's bytes among the same letters.
    const size_t pos = 500;
    const std::string expected =
        std::string(pos, 'x') + c.out + std::string(kBlockSize - pos - c.in.size(), 'x');
    EXPECT_EQ(Join(BlockWith(c.in, pos)), expected);
  }
}

TEST_P(JoinPass, SentenceEndTestStaysInsidePositions1To997) {
  struct EdgeCase {
    const char* name;
    size_t mark;  // position of the "." before the CR LF pair
    bool cr_kept;
  };
  const EdgeCase cases[] = {
      {"CR at 1, mark at 0", 0, true},
      {"CR at 997, LF at 998", 996, true},
      {"CR at 998, LF at 999", 997, false},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Join(BlockWith(".\r\n", c.mark));
    const std::string pair = c.cr_kept ? ".\r " : ". ";
    EXPECT_EQ(out.substr(c.mark, pair.size()), pair);
    EXPECT_EQ(out.size(), c.cr_kept ? 1000u : 999u);
  }
}

TEST_P(JoinPass, BreaksAtTheBlockEdgesAreAlwaysJoined) {
  // CR at 0: its mark was the last byte of the previous block.
  EXPECT_EQ(Join(BlockWith("\r\n", 0)), " " + std::string(998, 'x'));
  // CR at 999: its LF would be the first byte of the next block.
  EXPECT_EQ(Join(BlockWith(".\r", 998)), std::string(998, 'x') + ".");
}

TEST_P(JoinPass, LfOnlyBlockBecomesOneLine) {
  std::string block;
  while (block.size() < static_cast<size_t>(kBlockSize)) block += "line.\n";
  block.resize(kBlockSize);
  const std::string out = Join(block);
  EXPECT_EQ(out.size(), block.size());
  EXPECT_EQ(out.find('\n'), std::string::npos);
}

TEST_P(JoinPass, BlockOfCrOnlyGivesNothing) { EXPECT_EQ(Join(std::string(kBlockSize, '\r')), ""); }

TEST_P(JoinPass, MatchesTheByteRuleOnRandomBlocks) {
  // Dense in the bytes that matter, so every neighbourhood of the rule comes up.
  const char alphabet[] = {'\r', '\n', '.', '!', '?', ' ', 'a', '"', '\x80', '\xFF', '\0'};
  std::mt19937 random(20261222);
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string block(kBlockSize, '\0');
    for (char& c : block) c = alphabet[pick(random)];
    ASSERT_EQ(Join(block), test::JoinOracle(block)) << "round " << round;
  }
}

TEST_P(JoinPass, MatchesTheByteRuleOnBlocksOfEveryDensity) {
  // From breaks on nearly every byte to breaks on every few dozen, so that chunks with one, two
  // and many line breaks all come up.
  const std::string alphabets[] = {"\r\n",   "\r\n.",     "\r\n.!?",
                                   "\r\n.x", "\r.\nxyzw", std::string("\r\n. \"\0\xFF", 7)};
  std::mt19937 random(1000);
  for (const std::string& alphabet : alphabets) {
    for (int filler = 0; filler <= 60; filler += 6) {
      std::uniform_int_distribution<size_t> pick(0, alphabet.size() + filler - 1);
      std::string block(kBlockSize, '\0');
      for (int round = 0; round < 20; ++round) {
        for (char& c : block) {
          const size_t i = pick(random);
          c = i < alphabet.size() ? alphabet[i] : 'w';
        }
        ASSERT_EQ(Join(block), test::JoinOracle(block))
            << "alphabet " << testing::PrintToString(alphabet) << ", filler " << filler;
      }
    }
  }
}

TEST_P(JoinPass, MatchesTheByteRuleOnWrappedProse) {
  // Every width from narrow columns to long lines, with CR LF and with LF alone.
  for (const char* line_end : {"\r\n", "\n"}) {
    for (size_t width = 8; width <= 120; width += 7) {
      const std::string text =
          test::WrappedProse(20 * kBlockSize, static_cast<unsigned>(width), width, line_end);
      for (size_t pos = 0; pos < text.size(); pos += kBlockSize) {
        const std::string block = text.substr(pos, kBlockSize);
        ASSERT_EQ(Join(block), test::JoinOracle(block)) << "width " << width << ", at " << pos;
      }
    }
  }
}

TEST_P(JoinPass, MatchesTheByteRuleWhereverABreakStands) {
  // Each pattern at every position, so it meets every chunk edge and both block edges.
  const std::string patterns[] = {".\r\n",   "\r\n",  "\r",      "\n",       "!\r\n\r\n",
                                  "?\r\r\n", ".\n\r", "x.\r\ny", "\r\n.\r\n"};
  for (const std::string& pattern : patterns) {
    for (size_t pos = 0; pos + pattern.size() <= static_cast<size_t>(kBlockSize); ++pos) {
      for (const char fill : {'x', '.'}) {
        std::string block(kBlockSize, fill);
        block.replace(pos, pattern.size(), pattern);
        ASSERT_EQ(Join(block), test::JoinOracle(block))
            << testing::PrintToString(pattern) << " at " << pos << " among " << fill;
      }
    }
  }
}

TEST_P(JoinPass, JoinsInPlaceAsIntoBytesOfItsOwn) {
  // A run joins each block into the bytes it was read into, at or below where the block stands,
  // so no path may read a byte after a store may have changed it. Sentence marks before each
  // chunk edge catch a mark read back from an overwritten byte.
  std::mt19937 random(7);
  const std::string alphabet = ".\r\n.!x";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::vector<std::string> blocks;
  for (int round = 0; round < 200; ++round) {
    std::string block(kBlockSize, '\0');
    for (char& c : block) c = alphabet[pick(random)];
    blocks.push_back(block);
  }
  for (size_t pos = 0; pos + 3 <= static_cast<size_t>(kBlockSize); ++pos) {
    blocks.push_back(BlockWith(".\r\n", pos));
    std::string marks(kBlockSize, '.');
    marks.replace(pos, 2, "\r\n");
    blocks.push_back(marks);
  }
  for (const size_t below : {size_t{0}, size_t{1}, size_t{16}, size_t{999}}) {
    for (const std::string& block : blocks) {
      std::vector<unsigned char> bytes(below + kBlockSize);
      std::copy(block.begin(), block.end(), bytes.begin() + static_cast<ptrdiff_t>(below));
      const int n = GetParam().join(bytes.data() + below, bytes.data());
      ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + n), test::JoinOracle(block))
          << below << " bytes below, " << testing::PrintToString(block.substr(0, 40));
    }
  }
}

TEST(JoinPaths, OffersThePlainPathFirstAndTheWidestToJoinBlock) {
  const std::vector<JoinPath> paths = JoinPaths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front().join, &JoinBlockScalar);
  const std::string block = test::WrappedProse(kBlockSize, 7);
  EXPECT_EQ(JoinWith(JoinBlock, block), JoinWith(paths.back().join, block));
}

}  // namespace
}  // namespace unwrap
