// Whole runs on a real file: the read size, and what servicing the window per block costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "conversion/join.h"
#include "conversion/run.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

constexpr size_t kFileSize = 64 << 20;

// A hard-wrapped text of `mib` MiB in a folder on the disk (UNWRAP_BENCH_DIR, or the
// temporary folder), made once and removed at exit: 16 MiB of prose, repeated.
class TextFile {
 public:
  explicit TextFile(size_t mib) : size_(mib << 20) {
    const char* const dir = std::getenv("UNWRAP_BENCH_DIR");
    folder_ =
        (dir != nullptr ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
        ("unwrap-bench-" + std::to_string(::getpid()) + "-" + std::to_string(mib));
    std::filesystem::create_directories(folder_);
    const std::string prose = test::WrappedProse(std::min<size_t>(size_, 16 << 20), 3, 60);
    std::ofstream file(path(), std::ios::binary);
    for (size_t put = 0; put < size_; put += prose.size())
      file.write(prose.data(), static_cast<std::streamsize>(std::min(prose.size(), size_ - put)));
  }
  ~TextFile() { std::filesystem::remove_all(folder_); }
  std::string path() const { return (folder_ / "book.txt").string(); }
  std::string output() const { return (folder_ / "_book.txt").string(); }
  size_t size() const { return size_; }

 private:
  size_t size_;
  std::filesystem::path folder_;
};

const TextFile& FileOf(size_t mib) {
  static std::map<size_t, std::unique_ptr<TextFile>> files;
  std::unique_ptr<TextFile>& file = files[mib];
  if (!file) file = std::make_unique<TextFile>(mib);
  return *file;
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

void Convert(benchmark::State& state, const RunPlan& plan, std::chrono::microseconds interval,
             size_t mib = kFileSize >> 20) {
  const TextFile& file = FileOf(mib);
  IdleHost host(interval);
  for (auto _ : state) {
    // A new output each time: overwriting a large file costs more than writing one.
    state.PauseTiming();
    std::remove(file.output().c_str());
    host.StartRun();
    state.ResumeTiming();
    JoinFile(file.path(), host, Mode::kJoinEveryLine, plan);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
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

// Threads at offsets: the piece in blocks, the threads, the file in MiB. Compare in
// interleaved rounds: --benchmark_enable_random_interleaving=true --benchmark_repetitions=N.
void BM_Pieces(benchmark::State& state) {
  Convert(state,
          {Strategy::kThreadsAtOffsets, static_cast<int>(state.range(0)),
           static_cast<int>(state.range(1))},
          kServiceInterval, static_cast<size_t>(state.range(2)));
}
BENCHMARK(BM_Pieces)
    ->ArgsProduct({{512, 1024, 2048, 4096}, {2, 3, 4}, {16, 256, 1024}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
