/*
 * Checks how TextWords, having learned from a text, answers whether a hyphen at a line's end
 * belongs to its word: keep it, drop it, or undecided. The helpers turn UTF-8 literals into the
 * encoding under test, let a TextWords learn from one text and then ask it about the two parts
 * around a hyphen. A table of questions runs in three encodings, while separate tests cover empty
 * records, characters cut in the middle, the two bounds on learning, and LeadingLetters.
 */
#include "conversion/words.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/text.h"

namespace unwrap {
namespace {

// A text in `encoding`, from well-formed UTF-8; the bytes of a character cut at the end of
// `utf8` stay as they are.
std::string In(std::string_view utf8, Encoding encoding) {
  if (encoding == Encoding::kBytes) return std::string(utf8);
  std::u16string units;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone gives the length, so decoding must start on a character's first byte; a
    // later byte here would pass for the lead of a pair.
    const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask strips the length bits. For "п", bytes D0 BF, n is 2: D0 & 1F is 10, and the loop
    // below makes 10 << 6 | 3F, which is U+043F.
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) {
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    test::AppendUtf16(units, c);
    i += n;
  }
  return test::UnitBytes(units, encoding == Encoding::kUtf16Be);
}

// The pointer holds only while the string lives and is unchanged, so callers pass named strings,
// not temporaries.
const auto* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The encoded text is destroyed on return, so later answers can rest only on what Learn stored.
// Learn is given the size in bytes, whatever the encoding.
TextWords Learned(std::string_view utf8, Encoding encoding) {
  const std::string text = In(utf8, encoding);
  TextWords words;
  words.Learn(Bytes(text), text.size(), encoding);
  return words;
}

Split Ask(const TextWords& words, std::string_view left, std::string_view right, Encoding encoding,
          bool left_whole = true, bool right_whole = true) {
  const std::string l = In(left, encoding), r = In(right, encoding);
  // Unlike Learn, Decide counts in units: "exam" in UTF-16 is 8 bytes but 4 units.
  const size_t unit = encoding == Encoding::kBytes ? 1 : 2;
  return words.Decide(Bytes(l), l.size() / unit, left_whole, Bytes(r), r.size() / unit, right_whole,
                      encoding);
}

struct Question {
  const char* name;
  const char* text;   // what the text writes
  const char* left;   // the line's units before its last hyphen
  const char* right;  // the next line's first units
  Split split;
  // False when the line goes on before `left`, so a word reaching its very start may be longer
  // than shown.
  bool left_whole = true;
  // False when more units follow `right`, so a word reaching its very end may go on.
  bool right_whole = true;
};

// GoogleTest finds this by argument type and prints the name for a failing question instead of the
// struct's raw bytes.
void PrintTo(const Question& q, std::ostream* os) { *os << q.name; }

// The instantiation's prefix registers these as Cases/Words, so the plain TEST(Words, ...) below,
// which use another fixture class, do not clash with them.
class Words : public testing::TestWithParam<Question> {};

TEST_P(Words, AnswersAsTheTextWritesTheWord) {
  const Question& q = GetParam();
  for (const Encoding encoding : {Encoding::kBytes, Encoding::kUtf16Le, Encoding::kUtf16Be}) {
    const TextWords words = Learned(q.text, encoding);
    EXPECT_EQ(Ask(words, q.left, q.right, encoding, q.left_whole, q.right_whole), q.split)
        << static_cast<int>(encoding);
  }
}

constexpr Split kKeep = Split::kKeep;
constexpr Split kDrop = Split::kDrop;
constexpr Split kUndecided = Split::kUndecided;

// In "an exam" and "ple." the parts at the hyphen are "exam" and "ple"; the text writes "example",
// so the hyphen goes. Evidence for both spellings leaves the question undecided, as does none. A
// hyphen before a line break is itself the doubtful kind, so it counts for neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, Words,
    testing::Values(
        Question{"compound written elsewhere", "a user-friendly tool", "so user", "friendly",
                 kKeep},
        Question{"compound, left part from the line's last word", "user-friendly", "a very user",
                 "friendly tools", kKeep},
        Question{"one word written elsewhere", "for example, this", "an exam", "ple.", kDrop},
        Question{"neither", "nothing here", "exam", "ple", kUndecided},
        Question{"both", "non-interactive and noninteractive", "non", "interactive", kUndecided},
        Question{"ASCII letters without case", "User-Friendly EXAMPLE", "user", "friendly", kKeep},
        Question{"capital at a sentence's start", "Example: this", "exam", "ple", kDrop},
        Question{"each pair of a longer compound", "run-time-checked", "time", "checked", kKeep},
        Question{"first pair of a longer compound", "run-time-checked", "run", "time", kKeep},
        Question{"a typesetter's hyphen writes a compound too", "user\u2010friendly", "user",
                 "friendly", kKeep},
        Question{"a soft hyphen is no part of a word", "exam\u00ADple", "exam", "ple", kDrop},
        Question{"Cyrillic", "так по-русски", "по", "русски", kKeep},
        Question{"Cyrillic word", "слово пример", "при", "мер", kDrop},
        Question{"a line-end hyphen learns no compound", "exam-\nple", "exam", "ple", kUndecided},
        Question{"a hyphen after a space learns no compound", "user -friendly", "user", "friendly",
                 kUndecided},
        Question{"two hyphens learn no compound", "user--friendly", "user", "friendly", kUndecided},
        Question{"a left part longer than looked at", "xample", "a long", "ple", kUndecided, false},
        Question{"a right part longer than looked at", "example", "exam", "ple", kUndecided, true,
                 false},
        Question{"the right part ends in its units", "example", "exam", "ple and", kDrop, true,
                 false},
        Question{"no right part", "example", "exam", "(ple)", kUndecided},
        Question{"the left part ends in no letter", "ab-12", "ab1", "2", kUndecided},
        // 34 and 30 letters: a word of 64 units is learned, one of 65 is not.
        Question{"a word at the bound is learned",
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", kDrop},
        Question{"a word over the bound is not learned",
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
                 kUndecided}));

TEST(Words, KnowNothingBeforeTheyLearn) {
  const TextWords words;
  EXPECT_TRUE(words.Empty());
  EXPECT_EQ(Ask(words, "exam", "ple", Encoding::kBytes), kUndecided);
  EXPECT_FALSE(Learned("example", Encoding::kBytes).Empty());
  EXPECT_TRUE(Learned("-- 12 --", Encoding::kBytes).Empty());
}

// A left part copied from the middle of a line may start inside a character: those units
// are no word's start.
TEST(Words, LeftPartCutInsideACharacterIsUndecided) {
  const TextWords words = Learned("пример", Encoding::kBytes);
  const std::string cut = std::string("при").substr(1);  // a later byte, then "ри"
  EXPECT_EQ(Ask(words, cut, "мер", Encoding::kBytes, false), kUndecided);
  // The part reaches the start of its units and the line goes on before it, so it could be the
  // tail of a longer word.
  EXPECT_EQ(Ask(words, "при", "мер", Encoding::kBytes, false), kUndecided);
  // The space shows where the word starts, so the unseen rest of the line no longer matters.
  EXPECT_EQ(Ask(words, " при", "мер", Encoding::kBytes, false), kDrop);
}

// Only the text's start is looked at, and a word that the bound cuts is not learned.
TEST(Words, LearnOnlyTheTextsStart) {
  // Leaves room for four units: "exam" is inside the bound, "ple" and the compound are past it.
  std::string text(kLearnedUnits - 4, ' ');
  text += "example user-friendly";
  const TextWords words = Learned(text, Encoding::kBytes);
  EXPECT_EQ(Ask(words, "exam", "ple", Encoding::kBytes), kUndecided);
  EXPECT_EQ(Ask(words, "exa", "m", Encoding::kBytes), kUndecided);
  EXPECT_EQ(Ask(words, "user", "friendly", Encoding::kBytes), kUndecided);
  // The same units as a complete text: "exam" now ends with the text instead of being cut, so it
  // is learned.
  const TextWords whole = Learned(text.substr(0, kLearnedUnits), Encoding::kBytes);
  EXPECT_EQ(Ask(whole, "exa", "m", Encoding::kBytes), kDrop);
}

// The record keeps at most kMaxFingerprints words and pairs: the ones met first. A chain of
// three-letter words "aaa-baa-caa-..." gives two for each word, itself and its pair with the
// word before.
TEST(Words, KeepTheFirstWordsUpToTheirBound) {
  // Writes k in base 26, lowest digit first: 0 is "aaa", 1 is "baa", 27 is "bba". Words repeat
  // only from 17576 on.
  const auto word = [](size_t k) {
    return std::string{static_cast<char>('a' + k % 26), static_cast<char>('a' + k / 26 % 26),
                       static_cast<char>('a' + k / 676 % 26)};
  };
  // The first word adds one entry and each later one two, so this chain offers 2 * count - 1, more
  // than the record holds.
  const size_t count = kMaxFingerprints / 2 + 100;
  std::string text;
  for (size_t k = 0; k < count; ++k) text += word(k) + "-";
  // Otherwise the last words could be missing because of the bound on the text's length, not the
  // record's.
  ASSERT_LT(text.size(), kLearnedUnits);
  const TextWords words = Learned(text, Encoding::kBytes);
  const auto ask = [&](size_t k) {
    return Ask(words, word(k).substr(0, 1), word(k).substr(1), Encoding::kBytes);
  };
  EXPECT_EQ(ask(0), kDrop);
  EXPECT_EQ(Ask(words, word(0), word(1), Encoding::kBytes), kKeep);
  // The chain up to this word makes at most kMaxFingerprints - 1 entries, so it still fits.
  EXPECT_EQ(ask(kMaxFingerprints / 2 - 1), kDrop);
  EXPECT_EQ(ask(count - 1), kUndecided);
  EXPECT_EQ(Ask(words, word(count - 2), word(count - 1), Encoding::kBytes), kUndecided);
}

// Letters are counted in units, so "при" in bytes gives 6. `ended` needs a unit seen after the
// letters that is no letter; the end of the units, or a lone D0 that may begin another letter,
// leaves it open.
TEST(Words, LeadingLettersTellWhereTheWordEnds) {
  const struct {
    const char* units;
    size_t letters;
    bool ended;
  } cases[] = {{"ple, more", 3, true}, {"ple", 3, false}, {"", 0, false},
               {"(ple", 0, true},      {"при ", 6, true}, {"при\xD0", 6, false}};
  for (const auto& c : cases) {
    const std::string s = c.units;
    const LeadingWord w = LeadingLetters(Bytes(s), s.size(), Encoding::kBytes);
    EXPECT_EQ(w.units, c.letters) << c.units;
    EXPECT_EQ(w.ended, c.ended) << c.units;
  }
  const std::string le = In("ex\U0001D49C ", Encoding::kUtf16Le);  // a letter past U+FFFF
  EXPECT_EQ(LeadingLetters(Bytes(le), le.size() / 2, Encoding::kUtf16Le).units, 4u);
  // Three units stop between the two surrogates of the last letter, so the word's end is not yet
  // known.
  EXPECT_FALSE(LeadingLetters(Bytes(le), 3, Encoding::kUtf16Le).ended);
}

}  // namespace
}  // namespace unwrap
