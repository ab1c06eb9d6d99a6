// A file that grows while a run reads it, on every strategy and in every mode: one read is held
// by a preloaded library until the test has appended to the file, as a slow disk holds a read
// while a log is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "conversion/run.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/modes.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/program.h"
#include "tests/support/run_host.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

// The environment that holds the first read of `dir`/in.txt starting in [from, to) until
// AppendWhileHeld; its FIFO is made here.
std::vector<std::string> HoldingReads(const test::TempDir& dir, const std::string& from,
                                      const std::string& to) {
  EXPECT_EQ(::mkfifo((dir / "hold").c_str(), 0666), 0);
  return {"LD_PRELOAD=" UNWRAP_HOLD,
          "UNWRAP_HOLD_READ_AT=" + (dir / "in.txt") + ":" + from + ":" + to + ":" + (dir / "hold")};
}

// Once the run waits in its held read, appends `appended` to the input, then lets the read go.
void AppendWhileHeld(const test::TempDir& dir, const std::string& appended) {
  const int hold = ::open((dir / "hold").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(hold, 0);
  {
    std::ofstream log(dir / "in.txt", std::ios::binary | std::ios::app);
    log << appended;
    EXPECT_TRUE(log.flush());
  }
  ::close(hold);
}

class GrowingInput : public testing::TestWithParam<std::tuple<Strategy, Mode>> {};

TEST_P(GrowingInput, ConvertsTheFileAsItStoodAtTheRunsStart) {
  const auto [strategy, mode] = GetParam();
  test::TempDir dir;
  // Reads and pieces of 7 blocks: the held read is the first to start from 1000 to 7000, the
  // second read, or the second piece's with what it looks at before its start; a read of the
  // first piece that finds the end after the append would see a text of one state. The last
  // paragraph runs from before 7000 to the end; the appended text starts with an empty line,
  // a seam in bytes that the run must not see.
  const std::string tail_lines[] = {"a line of the last paragraph\r\n", "that goes on\r\n"};
  const std::string text =
      test::WrappedProse(6000, 3) + "\r\n\r\n" + test::Cycled(tail_lines, 4000) + "the end.";
  const std::string appended = "\r\n\r\n" + test::WrappedProse(30000, 4);
  test::WriteBytes(dir / "in.txt", text);
  test::ProgramOptions options;
  options.environment = HoldingReads(dir, "1000", "7001");
  test::Program run({UNWRAP_PLAN_RUN, StrategyName(strategy),
                     std::to_string(static_cast<int>(mode)), "7", "1", dir / "in.txt"},
                    options);
  AppendWhileHeld(dir, appended);
  const test::ProgramRun ran = run.Wait();
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;

  EXPECT_TRUE(test::SameBytes(test::ReadBytes(dir / "_in.txt"), test::ConvertOracle(text, mode)));
  EXPECT_EQ(test::ReadBytes(dir / "in.txt"), text + appended);
}

INSTANTIATE_TEST_SUITE_P(Every, GrowingInput,
                         testing::Combine(testing::ValuesIn(kStrategies),
                                          testing::ValuesIn(test::kModes)),
                         test::StrategyModeTestName);

// The same on unwrap-cli's reads in order: a file as standard input, also one whose first 100
// bytes another program has read, and a file written to standard output; the held read is the
// second.
enum class Way { kStandardInput, kStandardInputAfter100, kFileToStandardOutput };

class GrowingStream : public testing::TestWithParam<std::tuple<Way, Mode>> {};

TEST_P(GrowingStream, ConvertsTheFileAsItStoodAtTheRunsStart) {
  const auto [way, mode] = GetParam();
  test::TempDir dir;
  const std::string text = test::WrappedProse(600000, 5);
  const std::string appended = "\r\n\r\n" + test::WrappedProse(30000, 6);
  test::WriteBytes(dir / "in.txt", text);
  test::ProgramOptions options;
  options.environment = HoldingReads(dir, "1000", "600000");
  options.stdout_path = dir / "out.txt";
  std::vector<std::string> argv = test::WithModeOption({UNWRAP_CLI, "-o", "-"}, mode);
  if (way == Way::kFileToStandardOutput) {
    argv.push_back(dir / "in.txt");
  } else {
    options.stdin_path = dir / "in.txt";
  }
  if (way == Way::kStandardInputAfter100) {
    // dd reads exactly its one block of a file; the run then starts at byte 100.
    argv.insert(argv.begin(), {"/bin/sh", "-c",
                               "dd bs=100 count=1 of=/dev/null 2>/dev/null && exec \"$@\"", "sh"});
  }
  test::Program cli(argv, options);
  AppendWhileHeld(dir, appended);
  const test::ProgramRun ran = cli.Wait();
  EXPECT_EQ(ran.status, 0) << ran.err;
  const std::string read = way == Way::kStandardInputAfter100 ? text.substr(100) : text;
  EXPECT_TRUE(test::SameBytes(test::ReadBytes(dir / "out.txt"), test::ConvertOracle(read, mode)));
}

INSTANTIATE_TEST_SUITE_P(Every, GrowingStream,
                         testing::Combine(testing::Values(Way::kStandardInput,
                                                          Way::kStandardInputAfter100,
                                                          Way::kFileToStandardOutput),
                                          testing::ValuesIn(test::kModes)),
                         [](const testing::TestParamInfo<std::tuple<Way, Mode>>& info) {
                           const Way way = std::get<0>(info.param);
                           return std::string(way == Way::kStandardInput ? "StandardInput"
                                              : way == Way::kStandardInputAfter100
                                                  ? "StandardInputAfter100"
                                                  : "FileToStandardOutput") +
                                  "_" + test::ModeTestName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace unwrap
