#include <gtest/gtest.h>

#include <random>
#include <string>

#include "conversion/join.h"
#include "tests/support/oracle.h"

namespace unwrap {
namespace {

std::string Join(const std::string& block) {
  EXPECT_EQ(block.size(), static_cast<size_t>(kBlockSize));
  unsigned char out[kBufferSize];
  const int n = JoinBlock(reinterpret_cast<const unsigned char*>(block.data()), out);
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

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

TEST(JoinBlock, LineBreaksInsideABlock) {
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

TEST(JoinBlock, SentenceEndTestStaysInsidePositions1To997) {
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

TEST(JoinBlock, BreaksAtTheBlockEdgesAreAlwaysJoined) {
  // CR at 0: its mark was the last byte of the previous block.
  EXPECT_EQ(Join(BlockWith("\r\n", 0)), " " + std::string(998, 'x'));
  // CR at 999: its LF would be the first byte of the next block.
  EXPECT_EQ(Join(BlockWith(".\r", 998)), std::string(998, 'x') + ".");
}

TEST(JoinBlock, LfOnlyBlockBecomesOneLine) {
  std::string block;
  while (block.size() < static_cast<size_t>(kBlockSize)) block += "line.\n";
  block.resize(kBlockSize);
  const std::string out = Join(block);
  EXPECT_EQ(out.size(), block.size());
  EXPECT_EQ(out.find('\n'), std::string::npos);
}

TEST(JoinBlock, BlockOfCrOnlyGivesNothing) { EXPECT_EQ(Join(std::string(kBlockSize, '\r')), ""); }

TEST(JoinBlock, MatchesTheByteRuleOnRandomBlocks) {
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

}  // namespace
}  // namespace unwrap
