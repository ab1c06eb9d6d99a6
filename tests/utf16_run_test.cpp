// Runs on UTF-16 files, on every strategy: the encoding comes from the input's first bytes, once
// per run, and the blocks of 500 units join on their own wherever a strategy joins them.
#include <gtest/gtest.h>

#include <string>

#include "conversion/join.h"
#include "conversion/run.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/run_host.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

// Running text with CR LF line ends as UTF-16, `size` bytes of it (an odd size ends in half a
// unit).
std::string Utf16Text(size_t size, bool big_endian) {
  std::string text = test::WidenedToUtf16(
      test::WrappedProse(size / 2, static_cast<unsigned>(size), 50), big_endian);
  text.resize(size, 'u');
  return text;
}

class Utf16Run : public testing::TestWithParam<Strategy> {};

TEST_P(Utf16Run, JoinsUnitsAtEveryLengthAroundTheBlockEdges) {
  test::TempDir dir;
  for (const bool big_endian : {false, true}) {
    for (const int blocks_per_read : {1, 3, kBlocksPerRead}) {
      // The mark alone, the mark and an odd byte, a short block, full blocks, an odd byte after
      // them, several reads.
      for (const size_t size : {size_t{2}, size_t{3}, size_t{999}, size_t{1000}, size_t{1001},
                                size_t{3000}, 2 * kReadSize + 1001}) {
        SCOPED_TRACE(testing::Message() << size << " bytes, " << (big_endian ? "BE" : "LE") << ", "
                                        << blocks_per_read << " blocks per read");
        const std::string input = Utf16Text(size, big_endian);
        test::WriteBytes(dir / "a.txt", input);
        NullHost host;
        JoinFile(dir / "a.txt", host, Mode::kJoinEveryLine, {GetParam(), blocks_per_read});
        EXPECT_TRUE(test::SameBytes(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(input)));
      }
    }
  }
}

TEST_P(Utf16Run, OnlyTheFirstTwoBytesTellTheEncoding) {
  test::TempDir dir;
  const std::string units = Utf16Text(2 * kBlockSize, false);
  const std::string cases[] = {
      // A mark in a later block, even at a read's start, is a character of a byte text.
      test::Prose(kBlockSize) + units,
      test::Prose(kBlockSize - 1) + units,
      // UTF-16 without a mark, and a UTF-8 mark: bytes.
      units.substr(2),
      "\xEF\xBB\xBF" + test::Prose(2 * kBlockSize),
  };
  for (const std::string& input : cases) {
    test::WriteBytes(dir / "a.txt", input);
    NullHost host;
    JoinFile(dir / "a.txt", host, Mode::kJoinEveryLine, {GetParam(), 1});
    EXPECT_TRUE(test::SameBytes(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(input)));
  }
}

INSTANTIATE_TEST_SUITE_P(Every, Utf16Run, testing::ValuesIn(kStrategies), test::StrategyTestName);

}  // namespace
}  // namespace unwrap
