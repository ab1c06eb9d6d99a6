// The ways a run goes, each taken on purpose: the bytes, the steps of the bar and the servicing
// of the window are the same on every strategy and every read size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "conversion/join.h"
#include "conversion/run.h"
#include "conversion/text_join.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/run_host.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

using test::RecordingHost;
using test::SameBytes;

// 0, then one step of 1000 per full block of `size` bytes, then 0 again.
std::vector<int64_t> StepsOver(size_t size) {
  std::vector<int64_t> positions = {0};
  for (size_t done = 1000; done <= size; done += 1000) positions.push_back(done);
  positions.push_back(0);
  return positions;
}

class Stream : public testing::TestWithParam<Strategy> {};

TEST_P(Stream, ServicesTheWindowByTheClockNotByTheBlock) {
  test::TempDir dir;
  const std::string input = test::Prose(10 * kReadSize + 500);
  test::WriteBytes(dir / "a.txt", input);
  // An interval longer than any run: only the call before the first read is left.
  RecordingHost patient(std::chrono::hours(1));
  JoinFile(dir / "a.txt", patient, Mode::kJoinEveryLine, {GetParam()});
  EXPECT_EQ(patient.serviced_at, std::vector<int64_t>{0});
  EXPECT_TRUE(SameBytes(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(input)));
  // The usual interval: whatever the speed of the machine, at most once per read, first at 0.
  RecordingHost usual(kServiceInterval);
  JoinFile(dir / "a.txt", usual, Mode::kJoinEveryLine, {GetParam()});
  ASSERT_FALSE(usual.serviced_at.empty());
  EXPECT_EQ(usual.serviced_at.front(), 0);
  EXPECT_LE(usual.serviced_at.size(), 11u);
  // The bar still moves over each block on its own, from 0 back to 0.
  EXPECT_EQ(usual.positions, StepsOver(input.size()));
}

TEST_P(Stream, BlockThatJoinsToNothingStillContinues) {
  test::TempDir dir;
  const std::string input = std::string(1000, '\r') + "tail.\r\n";
  test::WriteBytes(dir / "a.txt", input);
  NullHost host;
  JoinFile(dir / "a.txt", host, Mode::kJoinEveryLine, {GetParam()});
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), "tail.\r\n");
}

TEST_P(Stream, OverwritesAnEarlierOutputAndConvertsItsOwnOutput) {
  test::TempDir dir;
  const std::string input = test::Prose(1500);
  test::WriteBytes(dir / "a.txt", input);
  test::WriteBytes(dir / "_a.txt", std::string(5000, 'z'));
  NullHost host;
  JoinFile(dir / "a.txt", host, Mode::kJoinEveryLine, {GetParam()});
  EXPECT_TRUE(SameBytes(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(input)));
  JoinFile(dir / "_a.txt", host, Mode::kJoinEveryLine, {GetParam()});
  EXPECT_TRUE(test::Exists(dir / "__a.txt"));
}

INSTANTIATE_TEST_SUITE_P(Every, Stream, testing::ValuesIn(kStrategies), test::StrategyTestName);

// Each mode on each strategy, at every read size: the mode's bytes, the same steps of the bar and
// the same servicing of the window. The texts hold what each join keeps or joins, as bytes and
// as UTF-16 of either order, with and without its byte-order mark.
class StreamInEveryMode : public testing::TestWithParam<std::tuple<Strategy, Mode>> {};

TEST_P(StreamInEveryMode, EveryReadSizeGivesTheModesBytesAndTheSameSteps) {
  const auto [strategy, mode] = GetParam();
  test::TempDir dir;
  for (size_t size : {size_t{0}, size_t{1}, size_t{999}, size_t{1000}, size_t{1001}, size_t{2500},
                      size_t{7000}, size_t{7001}, 2 * kReadSize, 2 * kReadSize + 1999}) {
    const std::string text =
        mode == Mode::kJoinEveryLine ? test::Prose(size) : test::ParagraphProse(size);
    for (const auto& [input, encoding] : test::InEveryEncoding(text)) {
      const std::string expected = test::ConvertOracle(input, mode, encoding);
      test::WriteBytes(dir / "book.txt", input);
      for (int blocks_per_read : {1, 2, 3, 7, kBlocksPerRead}) {
        SCOPED_TRACE(testing::Message() << input.size() << " bytes starting "
                                        << testing::PrintToString(input.substr(0, 2)) << ", "
                                        << blocks_per_read << " blocks per read");
        RecordingHost log;
        JoinFile(dir / "book.txt", log, mode, {strategy, blocks_per_read});
        EXPECT_TRUE(SameBytes(test::ReadBytes(dir / "_book.txt"), expected));
        EXPECT_TRUE(SameBytes(test::ReadBytes(dir / "book.txt"), input));
        EXPECT_EQ(log.initial_dir, dir.path() + "/");
        EXPECT_EQ(log.max, static_cast<int64_t>(input.size()));
        EXPECT_EQ(log.positions, StepsOver(input.size()));
        // Asked to, the run services the window before every block and before the read that
        // finds the end, where the bar stands then.
        std::vector<int64_t> serviced_at;
        for (size_t done = 0; done <= input.size(); done += 1000) serviced_at.push_back(done);
        EXPECT_EQ(log.serviced_at, serviced_at);
      }
    }
  }
}

TEST_P(StreamInEveryMode, TheTextsStartTellsItsWidthHoweverItIsRead) {
  // The indented paragraph stays apart by the width of the text's start, and would join by
  // that of the first block alone: whatever the read size, the run reads the start first.
  const auto [strategy, mode] = GetParam();
  const std::string text = test::WidthChangingProse(2 * kReadSize);
  if (mode != Mode::kJoinEveryLine) {
    const size_t end = text.find(test::kIndentedAt62) + test::kIndentedAt62.size();
    ASSERT_NE(JoinInput(text, mode).find(test::kIndentedAt62), std::string::npos);
    ASSERT_EQ(JoinInput(text.substr(0, end), mode).find(test::kIndentedAt62), std::string::npos);
  }
  test::TempDir dir;
  for (const auto& [input, encoding] : test::InEveryEncoding(text)) {
    const std::string expected = test::ConvertOracle(input, mode, encoding);
    test::WriteBytes(dir / "book.txt", input);
    for (int blocks_per_read : {1, 2, 7, kBlocksPerRead}) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(input.substr(0, 2)) << ", "
                                      << blocks_per_read << " blocks per read");
      NullHost host;
      JoinFile(dir / "book.txt", host, mode, {strategy, blocks_per_read});
      EXPECT_TRUE(SameBytes(test::ReadBytes(dir / "_book.txt"), expected));
    }
  }
}

TEST_P(StreamInEveryMode, APdfsTextIsJoinedTheSameHoweverItIsRead) {
  // Its pages end in an empty line, inside a paragraph too, where no thread may start.
  const auto [strategy, mode] = GetParam();
  const std::string text = test::PdfCopy(12000, 3, true).text;
  ASSERT_GT(text.size(), 2 * kReadSize);
  test::TempDir dir;
  for (const auto& [input, encoding] : test::InEveryEncoding(text)) {
    const std::string expected = test::ConvertOracle(input, mode, encoding);
    test::WriteBytes(dir / "book.txt", input);
    for (int blocks_per_read : {1, 7, kBlocksPerRead}) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(input.substr(0, 2)) << ", "
                                      << blocks_per_read << " blocks per read");
      NullHost host;
      JoinFile(dir / "book.txt", host, mode, {strategy, blocks_per_read});
      EXPECT_TRUE(SameBytes(test::ReadBytes(dir / "_book.txt"), expected));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Every, StreamInEveryMode,
                         testing::Combine(testing::ValuesIn(kStrategies),
                                          testing::ValuesIn(test::kModes)),
                         test::StrategyModeTestName);

// Texts whose seams (the line starts after an empty line) fall where pieces meet, or nowhere:
// a run at offsets starts a pass at each piece's first seam and ends the one before it there.
std::vector<std::pair<std::string, std::string>> SeamTexts() {
  // Empty lines of each kind of line end whose bytes start a few bytes before or after each
  // edge of a block, each followed by a line whose start matters to the rule.
  std::string edges;
  const char* const empties[] = {"\r\n\r\n", "\n\n", "\r\r", "\r\n\n", "\r\r\n"};
  const char* const starts[] = {"- item",     "# Heading", "> quoted",
                                "  indented", "plain",     "\xEF\xBB\xBF# x"};
  for (size_t k = 1; k <= 12; ++k) {
    const size_t at = k * 1000 - 4 + k % 6;
    std::string prose = test::WrappedProse(at - edges.size(), static_cast<unsigned>(k));
    prose.resize(at - edges.size(), 'x');
    edges += prose + empties[k % std::size(empties)] + starts[k % std::size(starts)] + "\r\n";
  }
  // No empty line at all: one pass joins the whole text.
  const std::string paragraph =
      test::WithoutEmptyLines(test::WrappedProse(9000, 4, 60, "\n"), "\n");
  // A paragraph far longer than a piece and what a piece reads past its end, between two
  // empty lines: the pass before reads on through the pieces without a seam.
  const std::string long_paragraph =
      "Start.\r\n\r\n" + test::WithoutEmptyLines(test::WrappedProse(150000, 5, 70), "\r\n") +
      "- the end\r\n\r\nlast";
  return {{"empty lines at the edges of blocks", edges},
          {"no empty line", paragraph},
          {"a paragraph longer than a piece reads", long_paragraph},
          {"only empty lines", std::string(5001, '\n')}};
}

TEST(ParagraphsAtOffsets, EveryPieceAndThreadCountGivesTheRulesBytesAndSteps) {
  test::TempDir dir;
  for (const auto& [name, text] : SeamTexts()) {
    std::vector<test::Encoded> inputs = test::InEveryEncoding(text);
    inputs.push_back({test::WidenedToUtf16(text, false) + "z", Encoding::kUtf16Le});
    inputs.push_back({test::WidenedToUtf16(text, true).substr(2) + "z", Encoding::kUtf16Be});
    for (const auto& [input, encoding] : inputs) {
      test::WriteBytes(dir / "book.txt", input);
      for (const Mode mode : {Mode::kParagraphs, Mode::kDehyphenate}) {
        const std::string expected = test::ConvertOracle(input, mode, encoding);
        for (int blocks : {1, 2, 3, 7}) {
          for (int threads : {1, 2, 4}) {
            SCOPED_TRACE(testing::Message()
                         << name << ", " << input.size() << " bytes starting "
                         << testing::PrintToString(input.substr(0, 2)) << ", " << blocks
                         << " blocks a piece, " << threads << " threads");
            RecordingHost log;
            JoinFile(dir / "book.txt", log, mode, {Strategy::kThreadsAtOffsets, blocks, threads});
            EXPECT_TRUE(SameBytes(test::ReadBytes(dir / "_book.txt"), expected));
            EXPECT_EQ(log.positions, StepsOver(input.size()));
          }
        }
      }
    }
  }
}

// A heavy join in order may join a large read in parts side by side, each later one from the
// first cut at or past its share of the read, on a thread of its own: empty lines of each kind
// fall a few bytes before and after every multiple of 500 bytes (the middle of every read of
// whole blocks), or nowhere for longer than half a read; each read size and thread count gives
// the rule's bytes and steps, serviced block by block.
TEST(ParagraphsInOrder, ReadsJoinedInPartsGiveTheRulesBytesAndSteps) {
  std::string text;
  const char* const empties[] = {"\r\n\r\n", "\n\n", "\r\r", "\r\n\n", "\r\r\n"};
  const char* const starts[] = {"- item", "# Heading", "> quoted", "  indented", "plain"};
  for (size_t k = 1; text.size() < 300000; ++k) {
    const size_t at = k * 500 - 5 + k % 11;
    std::string prose = test::WrappedProse(at - text.size(), static_cast<unsigned>(k));
    prose.resize(at - text.size(), 'x');
    text += prose + empties[k % std::size(empties)] + starts[k % std::size(starts)] + "\r\n";
    // A stretch longer than half of most reads without an empty line.
    if (k == 200) {
      text += test::WithoutEmptyLines(test::WrappedProse(110000, 3, 70), "\r\n");
      k = text.size() / 500 + 1;
    }
  }
  test::TempDir dir;
  std::vector<test::Encoded> inputs = test::InEveryEncoding(text);
  inputs.push_back({test::WidenedToUtf16(text, false) + "z", Encoding::kUtf16Le});
  for (const auto& [input, encoding] : inputs) {
    test::WriteBytes(dir / "book.txt", input);
    for (const Mode mode : {Mode::kParagraphs, Mode::kDehyphenate}) {
      const std::string expected = test::ConvertOracle(input, mode, encoding);
      for (int blocks : {64, 65, 100, kBlocksPerRead}) {
        for (int threads : {1, 2, 3, 4}) {
          SCOPED_TRACE(testing::Message()
                       << input.size() << " bytes starting "
                       << testing::PrintToString(input.substr(0, 2)) << ", " << blocks
                       << " blocks per read, " << threads << " threads");
          RecordingHost log;
          JoinFile(dir / "book.txt", log, mode, {Strategy::kReaderAndWriter, blocks, threads});
          EXPECT_TRUE(SameBytes(test::ReadBytes(dir / "_book.txt"), expected));
          EXPECT_EQ(log.positions, StepsOver(input.size()));
          std::vector<int64_t> serviced_at;
          for (size_t done = 0; done <= input.size(); done += 1000) serviced_at.push_back(done);
          EXPECT_EQ(log.serviced_at, serviced_at);
        }
      }
    }
  }
}

}  // namespace
}  // namespace unwrap
