// The pass alone, on each path this processor has: running text and a worst case; on UTF-16
// units, running text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/join.h"
#include "conversion/join_units.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

// Far more blocks than a branch predictor could learn by heart, as in a real file; they still
// fit the last-level cache, as the run's blocks fit, fresh from each read.
constexpr size_t kBlocks = 8192;

// Lines of about 60 bytes ended by CR LF.
std::string TypicalText() { return test::WrappedProse(kBlocks * kBlockSize, 1, 60); }

// Every other byte a CR or an LF, many of them after a mark.
std::string DenseText() {
  const char alphabet[] = "\r\n.a";
  std::mt19937 random(2);
  std::uniform_int_distribution<size_t> pick(0, 3);
  std::string text(kBlocks * kBlockSize, '\0');
  for (char& c : text) c = alphabet[pick(random)];
  return text;
}

// The same prose as UTF-16LE and BE: each byte widened to a unit, which keeps its line ends.
std::string TypicalUnits(bool big_endian) {
  const std::string bytes = test::WrappedProse(kBlocks * kBlockUnits, 1, 60);
  std::string units;
  for (const char c : bytes) {
    units += big_endian ? '\0' : c;
    units += big_endian ? c : '\0';
  }
  return units;
}

void BM_JoinBlock(benchmark::State& state, JoinPath path, const std::string& text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  unsigned char out[kBlockSize];
  size_t block = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(path.join(in + block * kBlockSize, out));
    benchmark::ClobberMemory();
    block = block + 1 == kBlocks ? 0 : block + 1;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlockSize);
}

const bool kRegistered = [] {
  static const std::string typical = TypicalText();
  static const std::string dense = DenseText();
  for (const JoinPath& path : JoinPaths()) {
    benchmark::RegisterBenchmark((std::string("BM_JoinBlock/") + path.name + "/typical").c_str(),
                                 BM_JoinBlock, path, typical);
    benchmark::RegisterBenchmark((std::string("BM_JoinBlock/") + path.name + "/dense").c_str(),
                                 BM_JoinBlock, path, dense);
  }
  static const std::string units[] = {TypicalUnits(false), TypicalUnits(true)};
  for (const bool big_endian : {false, true}) {
    for (const JoinPath& path : UnitJoinPaths(big_endian)) {
      const std::string name =
          std::string("BM_JoinUnits/") + (big_endian ? "be_" : "le_") + path.name + "/typical";
      benchmark::RegisterBenchmark(name.c_str(), BM_JoinBlock, path, units[big_endian]);
    }
  }
  return true;
}();

}  // namespace
}  // namespace unwrap
