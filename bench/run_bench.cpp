// Whole runs on a real file: the read size, and what servicing the window per block costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "conversion/join.h"
#include "conversion/run.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

constexpr size_t kFileSize = 64 << 20;

// A hard-wrapped text in the temporary folder, made once and removed at exit.
class TextFile {
 public:
  TextFile() {
    folder_ =
        std::filesystem::temp_directory_path() / ("unwrap-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::ofstream(path(), std::ios::binary) << test::WrappedProse(kFileSize, 3, 60);
  }
  ~TextFile() { std::filesystem::remove_all(folder_); }
  std::string path() const { return (folder_ / "book.txt").string(); }
  std::string output() const { return (folder_ / "_book.txt").string(); }

 private:
  std::filesystem::path folder_;
};

const TextFile& File64MiB() {
  static const TextFile file;
  return file;
}

// A window whose servicing costs nothing, asking for it every `interval`; it notes the longest
// stretch that the run went without it.
class IdleHost : public NullHost {
 public:
  explicit IdleHost(std::chrono::microseconds interval) : interval_(interval) {}
  void ProcessMessages() override {
    const auto now = std::chrono::steady_clock::now();
    if (last_ != std::chrono::steady_clock::time_point{})
      longest_gap = std::max(longest_gap, now - last_);
    last_ = now;
  }
  std::chrono::microseconds ServiceInterval() const override { return interval_; }
  void StartRun() { last_ = {}; }

  std::chrono::steady_clock::duration longest_gap{};

 private:
  std::chrono::microseconds interval_;
  std::chrono::steady_clock::time_point last_{};
};

void Convert(benchmark::State& state, const RunPlan& plan, std::chrono::microseconds interval) {
  const TextFile& file = File64MiB();
  IdleHost host(interval);
  for (auto _ : state) {
    // A new output each time: overwriting a large file costs more than writing one.
    state.PauseTiming();
    std::remove(file.output().c_str());
    host.StartRun();
    state.ResumeTiming();
    work(file.path(), host, Mode::kJoinEveryLine, plan);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
  state.counters["longest_gap_ms"] =
      std::chrono::duration<double, std::milli>(host.longest_gap).count();
}

// The read size, in blocks per read, on a reader and a writer.
void BM_Run(benchmark::State& state) {
  Convert(state, {Strategy::kReaderAndWriter, static_cast<int>(state.range(0))}, kServiceInterval);
}
BENCHMARK(BM_Run)
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Arg(kBlocksPerRead)
    ->Unit(benchmark::kMillisecond);

// Each strategy at full reads.
void BM_RunOn(benchmark::State& state) {
  Convert(state, {kStrategies[state.range(0)]}, kServiceInterval);
  state.SetLabel(StrategyName(kStrategies[state.range(0)]));
}
BENCHMARK(BM_RunOn)->DenseRange(0, std::size(kStrategies) - 1)->Unit(benchmark::kMillisecond);

// Servicing before every block, even when servicing itself is free.
void BM_RunServicedPerBlock(benchmark::State& state) {
  Convert(state, {Strategy::kReaderAndWriter}, std::chrono::microseconds(0));
}
BENCHMARK(BM_RunServicedPerBlock)->Unit(benchmark::kMillisecond);

// What the run pays for asking the clock once per read.
void BM_SteadyClock(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_SteadyClock);

}  // namespace
}  // namespace unwrap
