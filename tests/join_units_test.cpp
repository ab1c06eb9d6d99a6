// The pass on UTF-16 blocks, each path in both byte orders, against the unit rule.
#include "conversion/join_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "conversion/text_join.h"
#include "tests/support/oracle.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

// One function under test. `join` takes no length: it reads exactly one block and returns the
// number of bytes it wrote. `big_endian` must match the order that `join` expects, since the
// fixture encodes its input and asks the oracle by it.
struct UnitPath {
  std::string name;
  int (*join)(const unsigned char* in, unsigned char* out);
  bool big_endian;
};

void PrintTo(const UnitPath& path, std::ostream* os) { *os << path.name; }

std::vector<UnitPath> UnitPathsUnderTest() {
  std::vector<UnitPath> paths;
  for (const bool big_endian : {false, true}) {
    const std::string order = big_endian ? "be_" : "le_";
    for (const JoinPath& path : UnitJoinPaths(big_endian))
      paths.push_back({order + path.name, path.join, big_endian});
    paths.push_back({order + "chosen", big_endian ? JoinUnitsBe : JoinUnitsLe, big_endian});
    paths.push_back({order + "for_its_mark",
                     BlockPassOf(big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le),
                     big_endian});
  }
  return paths;
}

// A margin past the output block that no path may touch.
constexpr size_t kGuard = 64;
// No unit in these tests has a byte of this value, so text copied past the block shows up as a
// change in the margin.
constexpr unsigned char kUntouched = 0xA5;

class UnitPass : public testing::TestWithParam<UnitPath> {
 protected:
  // `units` in the path's byte order.
  std::string Bytes(const std::u16string& units) const {
    return test::UnitBytes(units, GetParam().big_endian);
  }

  // A block of 'x' units with `units` at unit `pos`.
  std::string BlockWith(const std::u16string& units, size_t pos) const {
    // The replacement must stay inside the block: units reaching past its end would make the
    // string longer, and Join would report the size.
    std::u16string block(kBlockUnits, u'x');
    block.replace(pos, units.size(), units);
    return Bytes(block);
  }

  // Runs the path into a buffer filled with kUntouched. Bytes between the returned count and
  // kBlockSize may hold anything, so a path can store whole chunks; only the margin behind
  // kBlockSize must stay as it was.
  std::string Join(const std::string& block) const {
    EXPECT_EQ(block.size(), static_cast<size_t>(kBlockSize));
    unsigned char out[kBlockSize + kGuard];
    std::fill(std::begin(out), std::end(out), kUntouched);
    const int n = GetParam().join(reinterpret_cast<const unsigned char*>(block.data()), out);
    EXPECT_TRUE(std::all_of(out + kBlockSize, std::end(out), [](unsigned char c) {
      return c == kUntouched;
    })) << "wrote past the block";
    return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
  }

  std::string Oracle(const std::string& block) const {
    return test::JoinUnitsOracle(block, GetParam().big_endian);
  }
};

// GoogleTest accepts only letters, digits and underscores in these names, so a path's name must
// keep to them.
INSTANTIATE_TEST_SUITE_P(Paths, UnitPass, testing::ValuesIn(UnitPathsUnderTest()),
                         [](const testing::TestParamInfo<UnitPath>& info) {
                           return info.param.name;
                         });

TEST_P(UnitPass, LineBreaksAsUnits) {
  struct Case {
    const char* name;
    std::u16string in;
    std::u16string out;
  };
  const Case cases[] = {
      {"full stop ends a sentence", u"x.\r\ny", u"x.\r y"},
      {"question mark ends a sentence", u"x?\r\ny", u"x?\r y"},
      {"break inside a sentence", u"x\r\ny", u"x y"},
      {"blank line after a sentence", u"x.\r\n\r\ny", u"x.\r  y"},
      {"LF alone", u"x.\ny", u"x. y"},
      {"CR alone", u"x.\ry", u"x.y"},
      // Units that share a byte with CR, LF or a mark are none of them.
      {"CR and LF as one byte of a unit", u"\u0D0A\u010D\u0A0D\u0D00", u"\u0D0A\u010D\u0A0D\u0D00"},
      {"a mark as one byte of a unit", u"\u012E\r\n\u2E00\r\n", u"\u012E \u2E00 "},
      {"a fullwidth full stop is no mark", u"\uFF0E\r\ny", u"\uFF0E y"},
      {"surrogates pass through", u"\xD83D\xDE00.\r\n\xDC00", u"\xD83D\xDE00.\r \xDC00"},
      {"a byte-order mark inside the text", u"\uFEFF\r\nx", u"\uFEFF x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t pos = 250;
    std::u16string expected(kBlockUnits, u'x');
    // The string shrinks by the units that the join drops: for "x\r\ny" four units go and three
    // come, so 499 of the 500 remain.
    expected.replace(pos, c.in.size(), c.out);
    expected.resize(kBlockUnits - (c.in.size() - c.out.size()));
    EXPECT_EQ(Join(BlockWith(c.in, pos)), Bytes(expected));
  }
}

TEST_P(UnitPass, BlockEdges) {
  struct Edge {
    const char* name;
    std::u16string units;
    size_t pos;
    std::u16string out;  // the block's first or last units, as `pos` says
  };
  const Edge cases[] = {
      // Unit 0: its mark would have been the last unit of the block before.
      {"CR LF at unit 0", u"\r\n", 0, u" x"},
      {"CR at unit 1 after a mark at 0", u".\r\n", 0, u".\r x"},
      {"CR at unit 1 after a byte-order mark", u"\uFEFF\r\n", 0, u"\uFEFF x"},
      {"CR at unit 497 after a mark, LF at 498", u".\r\n", 496, u".\r x"},
      {"CR at unit 498, LF at 499: past the test", u".\r\n", 497, u". "},
      {"CR at unit 499: its LF would be in the next block", u".\r", 498, u"."},
      {"LF at unit 499", u".\n", 498, u". "},
  };
  for (const Edge& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Join(BlockWith(c.units, c.pos));
    const std::string want = Bytes(c.out);
    // Dropped units move the end of the output, so a late edge is compared from the back: ".\r\n"
    // at unit 497 loses its CR and gives 499 units, the last two being ". ".
    if (c.pos == 0) {
      EXPECT_EQ(out.substr(0, want.size()), want);
    } else {
      ASSERT_GE(out.size(), want.size());
      EXPECT_EQ(out.substr(out.size() - want.size()), want);
    }
    // The whole block is compared too, which also holds the oracle to the written cases.
    EXPECT_EQ(out, Oracle(BlockWith(c.units, c.pos)));
  }
}

TEST_P(UnitPass, MatchesTheUnitRuleOnRandomBlocks) {
  // Units dense in those that matter, and their bytes in the other order, so every neighbourhood
  // of the rule comes up and no byte is taken for a unit.
  const char16_t alphabet[] = {u'\r',     u'\n',     u'.',      u'!',      u'?',
                               u' ',      u'a',      u'\x0D0A', u'\x0A0D', u'\x0D00',
                               u'\x0A00', u'\x2E00', u'\xFEFF', u'\xFFFE'};
  std::mt19937 random(20);
  for (int filler = 0; filler <= 40; filler += 8) {
    // Draws of 14 and above become 'w'. With filler 0 every unit comes from the alphabet; with
    // filler 40 only 14 draws in 54 do, so breaks then stand apart in plain text.
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) + filler - 1);
    for (int round = 0; round < 300; ++round) {
      std::u16string units(kBlockUnits, u'x');
      for (char16_t& u : units) {
        const size_t i = pick(random);
        u = i < std::size(alphabet) ? alphabet[i] : u'w';
      }
      const std::string block = Bytes(units);
      ASSERT_EQ(Join(block), Oracle(block)) << "filler " << filler << ", round " << round;
    }
  }
}

TEST_P(UnitPass, MatchesTheUnitRuleWhereverABreakStands) {
  // Each pattern at every unit position, so it meets every chunk edge and both block edges.
  const std::u16string patterns[] = {u".\r\n",     u"\r\n",    u"\r",     u"\n",
                                     u"!\r\n\r\n", u"?\r\r\n", u"x.\r\ny"};
  for (const std::u16string& pattern : patterns) {
    for (size_t pos = 0; pos + pattern.size() <= static_cast<size_t>(kBlockUnits); ++pos) {
      // After '.' a pattern that starts with CR follows a sentence end, after 'x' it does not, so
      // both answers for that CR are tried along the block.
      for (const char16_t fill : {u'x', u'.'}) {
        std::u16string units(kBlockUnits, fill);
        units.replace(pos, pattern.size(), pattern);
        const std::string block = Bytes(units);
        ASSERT_EQ(Join(block), Oracle(block)) << "at unit " << pos << " among " << char(fill);
      }
    }
  }
}

TEST_P(UnitPass, JoinsInPlaceAsIntoBytesOfItsOwn) {
  // A run joins each block into the bytes it was read into, at or below where it stands.
  std::mt19937 random(16);
  const std::u16string alphabet = u".\r\n.!x";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::vector<std::string> blocks;
  for (int round = 0; round < 100; ++round) {
    std::u16string units(kBlockUnits, u'x');
    for (char16_t& u : units) u = alphabet[pick(random)];
    blocks.push_back(Bytes(units));
  }
  // Between full stops the CR stays at positions 1 to 497, so nothing is dropped and the output
  // keeps level with the input, which leaves the least room between writing and reading.
  for (size_t pos = 0; pos + 2 <= static_cast<size_t>(kBlockUnits); ++pos) {
    std::u16string marks(kBlockUnits, u'.');
    marks.replace(pos, 2, u"\r\n");
    blocks.push_back(Bytes(marks));
  }
  // From output right over the input, at 0, to an overlap of a single byte, at 999 of 1000.
  for (const size_t below : {size_t{0}, size_t{1}, size_t{2}, size_t{16}, size_t{999}}) {
    for (const std::string& block : blocks) {
      std::vector<unsigned char> bytes(below + kBlockSize);
      std::copy(block.begin(), block.end(), bytes.begin() + static_cast<ptrdiff_t>(below));
      // The join may overwrite its own input, so the oracle reads `block`, which is still whole.
      const int n = GetParam().join(bytes.data() + below, bytes.data());
      ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + n), Oracle(block)) << below << " below";
    }
  }
}

TEST(UnitJoinPaths, OfferThePlainPathFirst) {
  EXPECT_EQ(UnitJoinPaths(false).front().join, &JoinUnitsScalarLe);
  EXPECT_EQ(UnitJoinPaths(true).front().join, &JoinUnitsScalarBe);
  EXPECT_EQ(BlockPassOf(Encoding::kBytes), &JoinBlock);
}

TEST(EncodingOf, TakesUtf16AfterItsMarkOrWhereItsFirstBlocksZeroBytesSaySo) {
  struct Case {
    std::string first;
    Encoding encoding;
  };
  const std::string le = test::UnitBytes(u"Line one\r\nline two\n", false);
  const std::string be = test::UnitBytes(u"Line one\r\nline two\n", true);
  const Case cases[] = {
      {"\xFF\xFE", Encoding::kUtf16Le},
      {"\xFE\xFF"
       "a",
       Encoding::kUtf16Be},
      {"\xFF", Encoding::kBytes},
      {"", Encoding::kBytes},
      {"\xEF\xBB\xBF", Encoding::kBytes},
      {"a\xFF\xFE", Encoding::kBytes},
      {"\xFE\xFE", Encoding::kBytes},
      {"\xFF\xFF", Encoding::kBytes},
      // Without a mark: the zero high bytes of one order, a line end among them.
      {le, Encoding::kUtf16Le},
      {be, Encoding::kUtf16Be},
      {test::UnitBytes(u"\n", false), Encoding::kUtf16Le},
      {test::UnitBytes(u"\u041C\u0438\u0440\r", true), Encoding::kUtf16Be},
      // The counts looked at are those of the first 1000 bytes alone.
      {le + std::string(1000 - le.size(), 'x') + "\0\0", Encoding::kUtf16Le},
      {std::string(1000, 'x') + le, Encoding::kBytes},
      // An odd count, no line end unit, a U+0000 unit, zeros at both places: bytes.
      {le + "x", Encoding::kBytes},
      {test::UnitBytes(u"no line end", false), Encoding::kBytes},
      {le + std::string(2, '\0'), Encoding::kBytes},
      {test::UnitBytes(u"\u0100\u0100a\n", false), Encoding::kBytes},
      // One unit in 32 with a zero high byte is the least; one zero in four at the low place
      // the most.
      {test::UnitBytes(std::u16string(31, u'\u4E2D') + u"\n", false), Encoding::kUtf16Le},
      {test::UnitBytes(std::u16string(32, u'\u4E2D') + u"\n", false), Encoding::kBytes},
      {test::UnitBytes(u"\u4E00ab\n", true), Encoding::kUtf16Be},
      {test::UnitBytes(u"\u4E00a\n", true), Encoding::kBytes},
      // UTF-8 and byte text with NULs.
      {"Stra\xC3\x9F"
       "e\r\n",
       Encoding::kBytes},
      {"a\n\0b", Encoding::kBytes},
      {std::string("\n\0", 2), Encoding::kUtf16Le},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodingOf(reinterpret_cast<const unsigned char*>(c.first.data()), c.first.size()),
              c.encoding)
        << testing::PrintToString(c.first);
  }
}

}  // namespace
}  // namespace unwrap
