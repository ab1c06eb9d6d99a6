// The paragraph pass alone, fed a run's reads: CR LF prose as bytes and as UTF-16, and a worst
// case of a decision every few bytes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "conversion/paragraphs.h"
#include "conversion/read_size.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

// About 32 MiB: far more than the last-level cache, as a run's reads come fresh from the system.
constexpr size_t kTextSize = size_t{32} << 20;

// The GPL-3 with CR LF line ends, repeated: real prose with headings, lists and indented lines;
// made-up prose where the licence is not installed.
std::string Prose() {
  std::ifstream file("/usr/share/common-licenses/GPL-3", std::ios::binary);
  std::string licence((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (licence.empty()) return test::WrappedProse(kTextSize, 1, 72);
  std::string crlf;
  for (const char c : licence) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::string text;
  while (text.size() < kTextSize) text += crlf;
  return text;
}

std::string AsUtf16Le(const std::string& ascii) {
  std::string units = "\xFF\xFE";
  for (const char c : ascii) {
    units += c;
    units += '\0';
  }
  return units;
}

// Short lines of markers, rules, blanks and hyphens in every order.
std::string Dense() {
  const char* const pieces[] = {"a\r\n",   "- b\r\n", "--\r\n", "x-\r\n", " \r\n",     "1. c\r\n",
                                "===\r\n", "\r\n",    "> q\n",  "word ",  "\xC2\xAD\n"};
  std::mt19937 random(3);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  std::string text;
  while (text.size() < kTextSize) text += pieces[pick(random)];
  return text;
}

// Short lines, a hyphen at the end of every third, of words that the text writes with a hyphen
// and without: for --dehyphenate, a decision by the text's words every few bytes.
std::string SplitWords() {
  const char* const pieces[] = {"user-\n", "friendly ", "user-friendly ", "exam-\n",
                                "ple ",    "example\n", "x-\n",           "word "};
  std::mt19937 random(4);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  std::string text;
  while (text.size() < kTextSize) text += pieces[pick(random)];
  return text;
}

// Fed `piece` bytes at a time: a whole read, or a block at a time as a run feeds it. With
// `dehyphenate` the pass asks the words of the text's start, as a run's does. As `greedy`, the
// pass takes the text for one filled greedily, and measures the next word after every line
// that ends short of the width: the most that rule costs.
void BM_ParagraphPass(benchmark::State& state, const std::string& text, Encoding encoding,
                      bool dehyphenate, size_t piece, bool greedy) {
  std::vector<unsigned char> out(kReadSize + ParagraphPass::kSlack);
  const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
  TextProfile profile = ProfileOf(in, text.size(), encoding, dehyphenate);
  profile.greedy = profile.greedy || greedy;
  for (auto _ : state) {
    const std::unique_ptr<ParagraphPass> pass = MakeParagraphPass(encoding, dehyphenate, profile);
    for (size_t at = 0; at < text.size(); at += piece) {
      const size_t n = std::min(piece, text.size() - at);
      benchmark::DoNotOptimize(pass->Feed(in + at, n, out.data()));
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(pass->Finish(out.data()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

const bool kRegistered = [] {
  static const std::string prose = Prose();
  static const std::string utf16 = AsUtf16Le(prose);
  static const std::string dense = Dense();
  static const std::string split_words = SplitWords();
  const auto add = [](const char* name, const std::string& text, Encoding encoding,
                      bool dehyphenate, size_t piece, bool greedy = false) {
    benchmark::RegisterBenchmark(name, BM_ParagraphPass, text, encoding, dehyphenate, piece,
                                 greedy);
  };
  add("BM_ParagraphPass/prose", prose, Encoding::kBytes, false, kReadSize);
  add("BM_ParagraphPass/prose_by_block", prose, Encoding::kBytes, false, 1000);
  add("BM_ParagraphPass/prose_dehyphenate", prose, Encoding::kBytes, true, kReadSize);
  add("BM_ParagraphPass/prose_utf16le", utf16, Encoding::kUtf16Le, false, kReadSize);
  add("BM_ParagraphPass/prose_greedy", prose, Encoding::kBytes, false, kReadSize, true);
  add("BM_ParagraphPass/prose_utf16le_greedy", utf16, Encoding::kUtf16Le, false, kReadSize, true);
  add("BM_ParagraphPass/dense", dense, Encoding::kBytes, false, kReadSize);
  add("BM_ParagraphPass/split_words_dehyphenate", split_words, Encoding::kBytes, true, kReadSize);
  return true;
}();

}  // namespace
}  // namespace unwrap
