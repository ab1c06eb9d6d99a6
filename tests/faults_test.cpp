// Faults made for real, met by the run in-process.
#include "tests/support/faults.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

#include "conversion/run.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/run_host.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

using test::CodeOf;
using test::FaultCase;
using test::NameCase;
using test::Prose;
using test::RecordingHost;

// Each fault on each strategy in each mode: most faults come before a run's strategy or its
// join matters, and those that come later must be met the same way on every one.
class WorkFaults : public testing::TestWithParam<std::tuple<FaultCase, Strategy, Mode>> {};

TEST_P(WorkFaults, FailsWithItsCodeAndChangesNothing) {
  const auto& [c, strategy, mode] = GetParam();
  test::PreparedFault fault(c);
  if (!fault.skip().empty()) GTEST_SKIP() << fault.skip();
  const int descriptors = test::OpenDescriptorCount();
  RecordingHost host;
  int code;
  {
    std::optional<test::NoFileModeBypass> no_bypass;
    if (c.needs.without_file_mode_bypass) no_bypass.emplace();
    std::optional<test::DescriptorLimit> limit;
    if (c.needs.few_descriptors) limit.emplace(1);
    code = CodeOf(fault.input(), host, RunPlan{strategy}, mode);
  }
  EXPECT_EQ(code, c.code) << IoMessage(code);
  EXPECT_EQ(test::OpenDescriptorCount(), descriptors) << "a failed run left a file open";
  fault.ExpectUnharmed();
  // The starting folder is set before anything can fail.
  EXPECT_EQ(host.initial_dir, ExtractFilePath(fault.input()));
}

std::string CaseName(const testing::TestParamInfo<std::tuple<FaultCase, Strategy, Mode>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + StrategyName(std::get<1>(info.param)) +
         "_" + test::ModeTestName(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Real, WorkFaults,
                         testing::Combine(testing::ValuesIn(test::FaultCases()),
                                          testing::ValuesIn(kStrategies),
                                          testing::ValuesIn(test::kModes)),
                         CaseName);

// The working folder of the process, changed while this lives.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

class WorkNames : public testing::TestWithParam<NameCase> {};

TEST_P(WorkNames, ConvertBesideTheInput) {
  test::TempDir dir;
  InFolder in_dir(dir.path());
  const std::string input = GetParam().make(dir);
  const std::string text = Prose(2500);
  test::WriteBytes(input, text);
  const int descriptors = test::OpenDescriptorCount();
  RecordingHost host;
  ASSERT_EQ(CodeOf(input, host), 0);
  EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
  EXPECT_EQ(test::ReadBytes(OutputPath(input)), test::ConvertOracle(text));
  EXPECT_EQ(test::ReadBytes(input), text);
}

std::string NameCaseName(const testing::TestParamInfo<NameCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Odd, WorkNames, testing::ValuesIn(test::NameCases()), NameCaseName);

// A window whose event handling, between the choice of a file and its run or during the run,
// lets something else remove what the run works on.
class MeddlingHost : public RecordingHost {
 public:
  MeddlingHost(std::string victim, int at_block) : victim_(std::move(victim)), at_(at_block) {}
  void SetInitialDir(const std::string& dir) override {
    RecordingHost::SetInitialDir(dir);
    // The first thing a run does, before it creates or opens anything.
    if (at_ == 0) Remove();
  }
  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    if (serviced == at_) Remove();
  }

 private:
  void Remove() { std::filesystem::remove_all(victim_); }
  std::string victim_;
  int at_;
};

TEST(WorkVanishing, InputGoneBeforeTheRunLeavesAnEmptyOutput) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", Prose(2500));
  ASSERT_TRUE(FileExists(dir / "a.txt"));  // the choice
  MeddlingHost host(dir / "a.txt", 0);
  EXPECT_EQ(CodeOf(dir / "a.txt", host), kFileNotFound);
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), "");
}

TEST(WorkVanishing, FolderGoneBeforeTheRunCreatesNothing) {
  test::TempDir dir;
  ::mkdir((dir / "d").c_str(), 0777);
  test::WriteBytes(dir / "d/a.txt", Prose(2500));
  ASSERT_TRUE(FileExists(dir / "d/a.txt"));
  MeddlingHost host(dir / "d", 0);
  EXPECT_EQ(CodeOf(dir / "d/a.txt", host), kInvalidFilename);
  EXPECT_FALSE(test::Exists(dir / "d"));
}

TEST(WorkVanishing, InputRemovedDuringTheRunStillConvertsWhole) {
  // An open file outlives its name.
  test::TempDir dir;
  const std::string text = Prose(5500);
  test::WriteBytes(dir / "a.txt", text);
  MeddlingHost host(dir / "a.txt", 2);
  EXPECT_EQ(CodeOf(dir / "a.txt", host), 0);
  EXPECT_FALSE(test::Exists(dir / "a.txt"));
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(text));
}

TEST(WorkFifo, WaitsForAWriterAndEndsWhenItCloses) {
  // The writer comes after the run has opened the FIFO, and writes more than a pipe holds.
  test::TempDir dir;
  const std::string text = Prose(150000);
  const int descriptors = test::OpenDescriptorCount();
  const pid_t writer = test::FeedFifo(dir / "in.txt", text, 200);
  RecordingHost host;
  EXPECT_EQ(CodeOf(dir / "in.txt", host), 0);
  EXPECT_EQ(test::ExitStatus(writer), 0);
  EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
  EXPECT_TRUE(test::ReadBytes(dir / "_in.txt") == test::ConvertOracle(text));
}

// How a disk fills under a run.
enum class Filling {
  kFullDevice,  // the output is a link to /dev/full: every write fails, also one of 0 bytes
  kSizeLimit,   // RLIMIT_FSIZE of `size` bytes: a write past it stores what fits, then fails
  kSmallDisk,   // a tmpfs of `size` bytes: what the input does not take, the output fills
};

struct FullDiskCase {
  const char* name;
  Filling filling;
  std::string input;
  size_t size;  // the limit or the tmpfs's size
  size_t kept;  // the output's bytes when the write fails
  // Where the bar stays: at the block whose write failed, joined by blocks and in paragraphs
  // (which keep the line ends of a block of text and then line ends only).
  int64_t position;
  int64_t paragraph_position;
};

inline void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

// A 64 KiB tmpfs takes the input's pages (4 KiB each) and leaves the rest to the output.
constexpr size_t kDiskSize = 64 << 10;

const FullDiskCase kFullDiskCases[] = {
    {"FirstBlockFails", Filling::kFullDevice, test::Prose(2500), 0, 0, 1000, 1000},
    {"ABlockThatJoinsToNothingFailsToo", Filling::kFullDevice,
     std::string(2000, '\r') + test::Prose(1500), 0, 0, 1000, 1000},
    {"OnlyAShortBlock", Filling::kFullDevice, test::Prose(999), 0, 0, 0, 0},
    // 24 blocks fit; the 25th would be stored in part.
    {"LimitMidBlock", Filling::kSizeLimit, test::BlocksJoiningTo(40, 1000), 24576, 24576, 25000,
     25000},
    // 32 blocks of 512 bytes fill the limit exactly; the 33rd finds no room. In paragraphs the
    // 17th block is stored in part.
    {"LimitAtABlocksEnd", Filling::kSizeLimit, test::BlocksJoiningTo(48, 512), 16384, 16384, 33000,
     17000},
    // Several reads, made side by side on a disk: the 1301st block is stored in part.
    {"LimitMidFile", Filling::kSizeLimit, test::BlocksJoiningTo(4 * kBlocksPerRead + 40, 1000),
     1300 * 1000 + 500, 1300 * 1000 + 500, 1301000, 1301000},
    // Several reads, each with an empty line in every block: in paragraphs the 901st block,
    // past the middle of the second read, is stored in part; in blocks the 1759th.
    {"LimitInTheLaterPartOfARead", Filling::kSizeLimit,
     test::BlocksJoiningTo(4 * kBlocksPerRead + 40, 512), 900500, 900500, 1759000, 901000},
    // 24 blocks fit; the 25th write stores 576 of its 1000 bytes.
    {"DiskMidBlock", Filling::kSmallDisk, test::BlocksJoiningTo(40, 1000), kDiskSize,
     kDiskSize - 40960, 25000, 25000},
    // 32 blocks of 512 bytes fill the disk exactly; the 33rd write finds no room at all.
    {"DiskAtABlocksEnd", Filling::kSmallDisk, test::BlocksJoiningTo(48, 512), kDiskSize,
     kDiskSize - 49152, 33000, 17000},
    // More than one read, and no room for the whole input: setting the output's room aside
    // fails, and the output still gets all the room there is (348 blocks and 160 bytes).
    {"DiskTooSmallToSetRoomAside", Filling::kSmallDisk, test::BlocksJoiningTo(700, 1000), 1 << 20,
     (1 << 20) - 700416, 349000, 349000},
};

// While it lives, the process may write files of `bytes` bytes at most, and a write past that
// fails instead of ending the process with SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(size_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*handler_)(int);
  rlimit saved_;
};

// Each way of filling on each strategy in each mode, at several read sizes.
class WorkFullDisk : public testing::TestWithParam<std::tuple<FullDiskCase, Strategy, Mode>> {};

TEST_P(WorkFullDisk, FillsMidFileThenSaysDiskFull) {
  const auto& [c, strategy, mode] = GetParam();
  const std::string joined = test::ConvertOracle(c.input, mode);
  for (int blocks_per_read : {1, 2, 7, 0}) {
    SCOPED_TRACE(testing::Message() << blocks_per_read << " blocks per read (0: the strategy's)");
    test::TempDir dir;
    std::optional<test::SmallDisk> disk;
    if (c.filling == Filling::kSmallDisk) {
      disk.emplace(dir.path(), c.size);
      if (!disk->failure().empty()) GTEST_SKIP() << disk->failure();
    }
    test::WriteBytes(dir / "a.txt", c.input);
    if (c.filling == Filling::kFullDevice) {
      ASSERT_EQ(::symlink("/dev/full", (dir / "_a.txt").c_str()), 0);
    }
    const int descriptors = test::OpenDescriptorCount();
    RecordingHost host;
    int code;
    {
      std::optional<FileSizeLimit> limit;
      if (c.filling == Filling::kSizeLimit) limit.emplace(c.size);
      code = CodeOf(dir / "a.txt", host, RunPlan{strategy, blocks_per_read}, mode);
    }
    EXPECT_EQ(code, kDiskFull) << IoMessage(code);
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
    EXPECT_TRUE(test::SameBytes(test::ReadBytes(dir / "a.txt"), c.input));
    EXPECT_EQ(host.max, static_cast<int64_t>(c.input.size()));
    EXPECT_EQ(host.position, mode == Mode::kJoinEveryLine ? c.position : c.paragraph_position);
    // What was written before the failure stays.
    if (c.filling != Filling::kFullDevice) {
      const std::string output = test::ReadBytes(dir / "_a.txt");
      EXPECT_EQ(output.size(), c.kept);
      EXPECT_TRUE(test::SameBytes(output, joined.substr(0, output.size())));
    }
  }
}

std::string FullDiskName(
    const testing::TestParamInfo<std::tuple<FullDiskCase, Strategy, Mode>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + StrategyName(std::get<1>(info.param)) +
         "_" + test::ModeTestName(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Every, WorkFullDisk,
                         testing::Combine(testing::ValuesIn(kFullDiskCases),
                                          testing::ValuesIn(kStrategies),
                                          testing::ValuesIn(test::kModes)),
                         FullDiskName);

}  // namespace
}  // namespace unwrap
