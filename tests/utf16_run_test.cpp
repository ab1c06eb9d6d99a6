// Runs on UTF-16 files, on every strategy: the encoding comes from the input's first bytes, once
// per run (a byte-order mark, or the zero bytes of the first block), and the blocks of 500 units
// join on their own wherever a strategy joins them.
#include <gtest/gtest.h>

#include <string>

#include "conversion/join.h"
#include "conversion/run.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/modes.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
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

TEST_P(Utf16Run, TheMarkOrTheFirstBlocksZeroBytesTellTheEncoding) {
  test::TempDir dir;
  const std::string units = Utf16Text(2 * kBlockSize, false);
  const std::string unmarked = units.substr(2);
  const std::string unmarked_be = Utf16Text(2 * kBlockSize, true).substr(2);
  // Latin-1 words with a NUL after every other line end, and with a few NULs anywhere.
  std::string nuls;
  while (nuls.size() < 3 * kBlockSize) {
    nuls += std::string("Gr\xFC\xDF Gott, caf\xE9 cr\xE8me.\r\n\0Und so\n", 32);
  }
  std::string few_nuls = test::WrappedProse(3 * kBlockSize, 7) + "\xE9t\xE9";
  for (const size_t at : {101, 402, 777}) few_nuls[at] = '\0';
  const test::Encoded cases[] = {
      // A mark in a later block, even at a read's start, is a character of a byte text.
      {test::Prose(kBlockSize) + units, Encoding::kBytes},
      {test::Prose(kBlockSize - 1) + units, Encoding::kBytes},
      // A UTF-8 mark: bytes.
      {"\xEF\xBB\xBF" + test::Prose(2 * kBlockSize), Encoding::kBytes},
      // Without a mark, the zero high bytes of either order, also past a short input's odd byte.
      {unmarked, Encoding::kUtf16Le},
      {unmarked_be, Encoding::kUtf16Be},
      {unmarked.substr(0, kBlockSize + 1), Encoding::kUtf16Le},
      // Too few units with a zero high byte, or no line end among them: bytes.
      {test::UnitBytes(std::u16string(499, u'\u4E2D') + u"\n", false) + unmarked, Encoding::kBytes},
      {test::UnitBytes(std::u16string(16, u' ') + std::u16string(483, u'\u4E2D') + u"\n", false) +
           unmarked,
       Encoding::kUtf16Le},
      {test::UnitBytes(std::u16string(500, u'a'), false) + unmarked, Encoding::kBytes},
      // A U+0000 unit, zero bytes at both places of a unit, an odd count: bytes.
      {test::UnitBytes(u"a\r\n" + std::u16string(1, u'\0'), true) + unmarked_be, Encoding::kBytes},
      {test::UnitBytes(std::u16string(50, u'a') + std::u16string(200, u'\u0100') + u"\n", false) +
           unmarked,
       Encoding::kBytes},
      {unmarked.substr(0, 999), Encoding::kBytes},
      {nuls, Encoding::kBytes},
      {few_nuls, Encoding::kBytes},
  };
  for (const Mode mode : test::kModes) {
    for (const auto& [input, encoding] : cases) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(input.substr(0, 8)) << ", "
                                      << input.size() << " bytes, mode " << static_cast<int>(mode));
      test::WriteBytes(dir / "a.txt", input);
      NullHost host;
      JoinFile(dir / "a.txt", host, mode, {GetParam(), 1});
      EXPECT_TRUE(test::SameBytes(test::ReadBytes(dir / "_a.txt"),
                                  test::ConvertOracle(input, mode, encoding)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Every, Utf16Run, testing::ValuesIn(kStrategies), test::StrategyTestName);

}  // namespace
}  // namespace unwrap
