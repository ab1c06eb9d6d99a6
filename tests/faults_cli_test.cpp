// Faults made for real, met by unwrap-cli.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "conversion/join.h"
#include "conversion/run.h"
#include "runtime/errors.h"
#include "runtime/paths.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/program.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

using test::FaultCase;
using test::NameCase;

std::string MessageLine(const std::string& path, const std::string& message) {
  return "unwrap-cli: " + path + ": " + MessageText(message) + "\n";
}

std::string ErrorLine(const std::string& path, int code) {
  return MessageLine(path, IoMessage(code));
}

class CliFaults : public testing::TestWithParam<test::InMode<FaultCase>> {};

TEST_P(CliFaults, ReportsEachFileAndGoesOn) {
  const auto& [c, mode] = GetParam();
  test::PreparedFault fault(c);
  if (!fault.skip().empty()) GTEST_SKIP() << fault.skip();
  // With few descriptors, a second run that still gets as far as the first shows that the
  // first left nothing open.
  const test::ProgramRun run = test::RunProgram(
      test::WithModeOption({UNWRAP_CLI, "--quiet", "--", fault.input(), fault.input()}, mode),
      test::ProgramOptionsFor(c.needs));
  EXPECT_EQ(run.status, 1);
  // The output is named where it could not be made.
  const std::string named = c.Named(fault.input());
  EXPECT_EQ(run.err, ErrorLine(named, c.code) + ErrorLine(named, c.code));
  EXPECT_EQ(run.out, "");
  fault.ExpectUnharmed(c.cli_output());
}

INSTANTIATE_TEST_SUITE_P(Real, CliFaults, test::InEveryMode(test::FaultCases()),
                         test::InModeName<FaultCase>);

// Where the output cannot be made, the message names the output, from a file and from standard
// input: the input is fine. Where the input fails, the input.
TEST(CliMessages, NameTheFileThatTheFailureIsAbout) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", test::kText);
  // Its output's name is one byte longer than a name may be.
  const std::string longest = std::string(NAME_MAX - 4, 'n') + ".txt";
  test::WriteBytes(dir / longest, test::kText);
  ASSERT_EQ(::mkdir((dir / "closed").c_str(), 0755), 0);
  test::WriteBytes(dir / "closed/b.txt", test::kText);
  ASSERT_EQ(::chmod((dir / "closed").c_str(), 0555), 0);
  struct Case {
    std::vector<std::string> args;
    std::string named;
    int code;
    bool from_standard_input = false;
  } cases[] = {
      // A folder that takes no new file: the input is readable, its output cannot be made.
      {{"/proc/version"}, "/proc/_version", kInvalidFilename},
      {{"-o", "/proc/out.txt", dir / "a.txt"}, "/proc/out.txt", kInvalidFilename},
      {{"-o", "/proc/out.txt"}, "/proc/out.txt", kInvalidFilename, true},
      // A folder that may not be written, to a user without root's power over modes.
      {{dir / "closed/b.txt"}, dir / "closed/_b.txt", kAccessDenied},
      {{"-o", dir / "closed/out.txt"}, dir / "closed/out.txt", kAccessDenied, true},
      {{dir / longest}, dir / ("_" + longest), kNameTooLong},
      {{"-o", dir / "missing/out.txt", dir / "a.txt"}, dir / "missing/out.txt", kInvalidFilename},
      // The input's own failures name the input.
      {{dir / "missing.txt"}, dir / "missing.txt", kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> argv = {UNWRAP_CLI, "--quiet"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    test::ProgramOptions options;
    options.without_file_mode_bypass = true;
    if (c.from_standard_input) options.input = test::kText;
    const test::ProgramRun run = test::RunProgram(argv, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ErrorLine(c.named, c.code));
  }
  EXPECT_FALSE(test::Exists(dir / "closed/_b.txt"));
  EXPECT_EQ(test::ReadBytes(dir / "a.txt"), test::kText);
}

class CliNames : public testing::TestWithParam<NameCase> {};

TEST_P(CliNames, ConvertBesideTheInput) {
  test::TempDir dir;
  const std::string input = GetParam().make(dir);
  const std::string path = input[0] == '/' ? input : dir / input;
  const std::string text = test::Prose(2500);
  test::WriteBytes(path, text);
  test::ProgramOptions options;
  options.cwd = dir.path();
  const test::ProgramRun run = test::RunProgram({UNWRAP_CLI, "--", input}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(test::ReadBytes(OutputPath(path)), test::ConvertOracle(text));
  EXPECT_EQ(test::ReadBytes(path), text);
}

std::string NameCaseName(const testing::TestParamInfo<NameCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Odd, CliNames, testing::ValuesIn(test::NameCases()), NameCaseName);

TEST(CliStandardStreams, FaultsAreReportedAsTheDash) {
  test::TempDir dir;
  test::WriteBytes(dir / "in", test::Prose(2500));
  struct {
    const char* name;
    std::string stdin_path, stdout_path;
    int code;
  } const cases[] = {
      {"output on a full disk", dir / "in", "/dev/full", kDiskFull},
      {"input a folder", dir.path(), dir / "out", kAccessDenied},
  };
  for (const Mode mode : test::kModes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << test::ModeTestName(mode));
      test::ProgramOptions options;
      options.stdin_path = c.stdin_path;
      options.stdout_path = c.stdout_path;
      const test::ProgramRun run =
          test::RunProgram(test::WithModeOption({UNWRAP_CLI, "-"}, mode), options);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, ErrorLine("-", c.code));
    }
  }
  EXPECT_EQ(test::ReadBytes(dir / "in"), test::Prose(2500));
}

TEST(CliStandardStreams, AnOutputThatIsTheInputIsRefusedAndWritesNothing) {
  // As `unwrap-cli < a.txt >> a.txt` (or `>> link-to-a.txt`) would, which read their own
  // output back and grow without end; one device on both sides is no file to grow.
  test::TempDir dir;
  const std::string text = test::Prose(3 * kReadSize + 1234);
  test::WriteBytes(dir / "a.txt", text);
  ASSERT_EQ(::link((dir / "a.txt").c_str(), (dir / "link.txt").c_str()), 0);
  struct {
    const char* name;
    std::string stdin_path, stdout_path;
    int status;
    std::string err;
  } const cases[] = {
      {"appended to itself", dir / "a.txt", dir / "a.txt", 1, ErrorLine("-", kOutputIsInput)},
      {"appended to a hard link", dir / "a.txt", dir / "link.txt", 1,
       ErrorLine("-", kOutputIsInput)},
      {"one device on both sides", "/dev/null", "/dev/null", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ProgramOptions options;
    options.stdin_path = c.stdin_path;
    options.stdout_path = c.stdout_path;
    options.stdout_append = true;
    // A program that reads back what it appends is stopped well before the disk is full.
    options.largest_file = 4 * text.size();
    options.timeout_seconds = 20;
    const test::ProgramRun run = test::RunProgram({UNWRAP_CLI}, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(test::ReadBytes(dir / "a.txt") == text) << "the input changed";
  }
}

// A FIFO at `path` fed `text` from a thread through a descriptor that reads as well, so that
// opening it never waits. With `close_when_fed` its reader then sees its end; otherwise it stays
// open until this ends.
class FedFifo {
 public:
  FedFifo(const std::string& path, const std::string& text, bool close_when_fed) : text_(text) {
    if (::mkfifo(path.c_str(), 0666) != 0) return;
    fifo_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fifo_ < 0) return;
    feeder_ = std::thread([this, close_when_fed] {
      for (size_t put = 0; put < text_.size() && !done_;) {
        const ssize_t n = ::write(fifo_, text_.data() + put, text_.size() - put);
        if (n > 0) {
          put += static_cast<size_t>(n);
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      if (close_when_fed) ::close(std::exchange(fifo_, -1));
    });
  }
  ~FedFifo() {
    done_ = true;
    if (feeder_.joinable()) feeder_.join();
    if (fifo_ >= 0) ::close(fifo_);
  }
  FedFifo(const FedFifo&) = delete;
  FedFifo& operator=(const FedFifo&) = delete;
  bool ready() const { return feeder_.joinable(); }

 private:
  const std::string& text_;
  int fifo_ = -1;
  std::atomic<bool> done_{false};
  std::thread feeder_;
};

TEST(CliStandardStreams, AFailedWriteIsReportedWhileThePipeInStaysOpen) {
  // The pipe gives one read's worth and a little more, then stays open: the run must not wait
  // for more of it, or for its end, to report that its bytes cannot be written.
  test::TempDir dir;
  const std::string text = test::Prose(kReadSize + kBlockSize);
  test::ProgramOptions options;
  options.stdin_path = dir / "in";
  options.stdout_path = "/dev/full";
  options.timeout_seconds = 10;
  test::ProgramRun run;
  {
    FedFifo fifo(options.stdin_path, text, /*close_when_fed=*/false);
    ASSERT_TRUE(fifo.ready());
    run = test::RunProgram({UNWRAP_CLI, "-"}, options);
  }
  EXPECT_EQ(run.status, 1) << "still waiting after " << options.timeout_seconds << " s";
  EXPECT_EQ(run.err, ErrorLine("-", kDiskFull));
}

TEST(CliStandardStreams, APipeInWithNoDescriptorLeftForItsWakerStillConverts) {
  // The standard streams and their two copies take all the descriptors there are: the run finds
  // none for what wakes its reads, and reads and writes on its own thread instead.
  test::TempDir dir;
  // More than the pipe holds, so that the program has opened it before the feeder lets go.
  const std::string text = test::Prose(3 * kReadSize + 777);
  test::ProgramOptions options;
  options.stdin_path = dir / "in";
  options.stdout_path = dir / "out";
  options.descriptors = 5;
  options.timeout_seconds = 20;
  test::ProgramRun run;
  {
    FedFifo fifo(options.stdin_path, text, /*close_when_fed=*/true);
    ASSERT_TRUE(fifo.ready());
    run = test::RunProgram({UNWRAP_CLI, "-"}, options);
  }
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(test::ReadBytes(dir / "out") == test::ConvertOracle(text));
}

TEST(CliFifo, InputEndsWhenItsWriterCloses) {
  // The writer is there first, and writes more than a pipe holds.
  test::TempDir dir;
  const std::string text = test::Prose(150000);
  const pid_t writer = test::FeedFifo(dir / "in.txt", text, 0);
  test::ProgramOptions options;
  options.timeout_seconds = 20;
  const test::ProgramRun run = test::RunProgram({UNWRAP_CLI, dir / "in.txt"}, options);
  EXPECT_EQ(test::ExitStatus(writer), 0);
  EXPECT_EQ(run.status, 0) << "killed after " << options.timeout_seconds << " s";
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(test::ReadBytes(dir / "_in.txt") == test::ConvertOracle(text));
}

// The input is only read: nothing that watches it or stacks it sees a writer.
TEST(CliInput, NoWatcherSeesItClosedAfterWriting) {
  if (::access("/usr/bin/inotifywait", X_OK) != 0) GTEST_SKIP() << "needs inotifywait";
  test::TempDir dir;
  const std::string text = test::Prose(3 * kReadSize + 1234);
  test::WriteBytes(dir / "a.txt", text);
  test::WriteBytes(dir / "mark", "");
  // It ends at the first file closed after writing: the mark, written after the run, unless
  // the input came first.
  const std::string command = "exec /usr/bin/inotifywait -e close_write --format %w '" +
                              (dir / "a.txt") + "' '" + (dir / "mark") + "' 2>&1";
  FILE* watch = ::popen(command.c_str(), "r");
  ASSERT_NE(watch, nullptr);
  char line[PATH_MAX + 2];
  std::string said;
  while (said.find("Watches established") == std::string::npos &&
         std::fgets(line, sizeof line, watch) != nullptr) {
    said += line;
  }
  ASSERT_NE(said.find("Watches established"), std::string::npos) << said;
  const test::ProgramRun run = test::RunProgram({UNWRAP_CLI, "--quiet", dir / "a.txt"});
  test::WriteBytes(dir / "mark", "x");
  const std::string first = std::fgets(line, sizeof line, watch) != nullptr ? line : "";
  ::pclose(watch);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(first, (dir / "mark") + "\n");
  EXPECT_TRUE(test::ReadBytes(dir / "_a.txt") == test::ConvertOracle(text));
}

TEST(CliInput, OnAnOverlayIsNotCopiedUp) {
  test::TempDir dir;
  // A private mount namespace with a tmpfs, which holds the overlay's layers.
  test::SmallDisk disk(dir.path(), 8 << 20);
  if (!disk.failure().empty()) GTEST_SKIP() << disk.failure();
  for (const char* folder : {"lower", "upper", "work", "merged"}) {
    ASSERT_EQ(::mkdir((dir / folder).c_str(), 0777), 0);
  }
  const std::string text = test::Prose(3 * kReadSize + 1234);
  test::WriteBytes(dir / "lower/a.txt", text);
  const std::string options =
      "lowerdir=" + (dir / "lower") + ",upperdir=" + (dir / "upper") + ",workdir=" + (dir / "work");
  if (::mount("overlay", (dir / "merged").c_str(), "overlay", 0, options.c_str()) != 0) {
    GTEST_SKIP() << "cannot mount an overlay: " << std::strerror(errno);
  }
  const test::ProgramRun run = test::RunProgram({UNWRAP_CLI, "--quiet", dir / "merged/a.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(test::ReadBytes(dir / "merged/_a.txt") == test::ConvertOracle(text));
  ::umount2((dir / "merged").c_str(), MNT_DETACH);
  EXPECT_FALSE(test::Exists(dir / "upper/a.txt")) << "the input was copied up";
  EXPECT_TRUE(test::Exists(dir / "upper/_a.txt"));
}

TEST(CliFullDisk, FillsMidFileThenSaysDiskFullAndGoesOn) {
  test::TempDir dir;
  test::SmallDisk disk(dir.path(), 64 << 10);
  if (!disk.failure().empty()) GTEST_SKIP() << disk.failure();
  // The inputs and b's output take 12 pages; 16 KiB are left for a's output, which then meets a
  // short write. The missing c after it is still looked at, and gets no output.
  const std::string text = test::Prose(40000);
  test::WriteBytes(dir / "a.txt", text);
  test::WriteBytes(dir / "b.txt", "short");
  const test::ProgramRun run =
      test::RunProgram({UNWRAP_CLI, "--quiet", dir / "b.txt", dir / "a.txt", dir / "c.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, ErrorLine(dir / "a.txt", kDiskFull) + ErrorLine(dir / "c.txt", kFileNotFound));
  EXPECT_EQ(test::ReadBytes(dir / "a.txt"), text);
  EXPECT_EQ(test::ReadBytes(dir / "_b.txt"), "short");
  const std::string output = test::ReadBytes(dir / "_a.txt");
  EXPECT_EQ(output.size(), 16384u);
  EXPECT_EQ(output, test::ConvertOracle(text).substr(0, output.size()));
  EXPECT_FALSE(test::Exists(dir / "_c.txt"));
}

TEST(CliFileSizeLimit, IsADiskFullWhereverItFalls) {
  // Lines without a CR join to as many bytes: each read writes a read's worth. A limit inside a
  // write makes it short; one where a write ends makes the next fail at once.
  std::string text;
  while (text.size() < 2 * kReadSize) text += std::string(49, 'x') + "\n";
  text.resize(2 * kReadSize);
  for (const uint64_t limit : {kReadSize + kReadSize / 2, kReadSize}) {
    SCOPED_TRACE(limit);
    test::TempDir dir;
    test::WriteBytes(dir / "a.txt", text);
    test::WriteBytes(dir / "b.txt", "short");
    test::ProgramOptions options;
    options.largest_file = limit;
    const test::ProgramRun run =
        test::RunProgram({UNWRAP_CLI, "--quiet", dir / "a.txt", dir / "b.txt"}, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ErrorLine(dir / "a.txt", kDiskFull));
    EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(text).substr(0, limit));
    EXPECT_EQ(test::ReadBytes(dir / "_b.txt"), "short");
    EXPECT_EQ(test::ReadBytes(dir / "a.txt"), text);
  }
}

TEST(CliMemory, TooLittleSaysSoAndLeavesNoEmptyOutput) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit leaves";
#endif
#endif
  // From the least address space in which the program starts, up in small steps to where it
  // converts: at each, the file converts whole or the run says so and leaves nothing.
  test::TempDir dir;
  const std::string text = test::Prose(3 * kReadSize + 1234);
  test::WriteBytes(dir / "a.txt", text);
  constexpr uint64_t kStep = 256 << 10;
  uint64_t memory = kStep;
  test::ProgramOptions options;
  for (;; memory += kStep) {
    ASSERT_LT(memory, uint64_t{1} << 30) << "unwrap-cli never started";
    options.memory = memory;
    if (test::RunProgram({UNWRAP_CLI, "--version"}, options).status == 0) break;
  }
  int refused = 0;
  for (;; memory += kStep) {
    SCOPED_TRACE(memory);
    ASSERT_LT(memory, uint64_t{1} << 30) << "unwrap-cli never converted";
    options.memory = memory;
    const test::ProgramRun run = test::RunProgram({UNWRAP_CLI, "--quiet", dir / "a.txt"}, options);
    EXPECT_EQ(test::ReadBytes(dir / "a.txt"), text);
    if (run.status == 0) {
      EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(text));
      break;
    }
    ++refused;
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, MessageLine(dir / "a.txt", "Not enough memory"));
    EXPECT_FALSE(test::Exists(dir / "_a.txt"));
  }
  EXPECT_GT(refused, 0) << "no limit was too small for the run";
}

// Errors that no file system gives on demand, injected into the system calls of unwrap-cli by
// strace. Its counts are per thread, so the cases say only what holds whichever thread reads.
class CliInjectedFaults : public testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace";
    if (test::RunProgram({"/usr/bin/strace", "-f", "-o", "/dev/null", "/bin/true"}).status != 0)
      GTEST_SKIP() << "strace cannot trace here";
    char real[PATH_MAX];
    ASSERT_NE(::realpath(dir_.path().c_str(), real), nullptr);
    folder_ = real;
  }

  // Runs unwrap-cli in `mode` on `input` with the injections given, each as
  // `read:error=EIO:when=2+` (a run may also read and write at places: `read,pread64:...`),
  // applied to the input's and the output's system calls only, or with `whole_process` to all
  // of its system calls.
  test::ProgramRun Run(const std::string& input, const std::vector<std::string>& injections,
                       Mode mode, bool whole_process = false) {
    test::WriteBytes(path(), input);
    std::vector<std::string> argv = test::Traced({"-o", "/dev/null"});
    if (!whole_process) {
      for (const std::string& arg : {std::string("-P"), path(), std::string("-P"), output()})
        argv.push_back(arg);
    }
    for (const std::string& injection : injections) argv.push_back("-einject=" + injection);
    const std::vector<std::string> cli = test::WithModeOption({UNWRAP_CLI, "--quiet", "--"}, mode);
    argv.insert(argv.end(), cli.begin(), cli.end());
    argv.push_back(path());
    return test::RunProgram(argv);
  }

  std::string path() const { return folder_ + "/a.txt"; }
  std::string output() const { return folder_ + "/_a.txt"; }

 private:
  test::TempDir dir_;
  std::string folder_;
};

// Each in every mode: a failed read or write ends a run in paragraphs as it ends one in blocks.
TEST_F(CliInjectedFaults, SystemErrorsWithoutACodeSayTheirNumber) {
  // Their numbers are also codes of the table, in other meanings.
  struct {
    const char* name;
    int number;
  } const cases[] = {{"EIO", EIO}, {"ENETDOWN", ENETDOWN}, {"ENETUNREACH", ENETUNREACH}};
  const std::string text = test::Prose(2500);
  for (const Mode mode : test::kModes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << test::ModeTestName(mode));
      const test::ProgramRun run = Run(text, {std::string("read:error=") + c.name}, mode);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, MessageLine(path(), "I/O error " + std::to_string(c.number)));
      EXPECT_EQ(test::ReadBytes(output()), "");
      EXPECT_EQ(test::ReadBytes(path()), text);
    }
  }
}

TEST_F(CliInjectedFaults, AFailedReadMidFileKeepsWhatWasReadBefore) {
  // From the third read of a thread on, each fails.
  // Pieces that threads read side by side end up to eight pieces in; the file goes on past them.
  const std::string text = test::Prose(12 * kPieceSize + 1234);
  // No empty line: in paragraphs the pass of the first piece reads on through all the others.
  const std::string paragraph = test::WithoutEmptyLines(text, "\r\n");
  for (const Mode mode : test::kModes) {
    for (const std::string* input : {&text, &paragraph}) {
      SCOPED_TRACE(testing::Message() << (input == &text ? "paragraphs" : "one paragraph") << ", "
                                      << test::ModeTestName(mode));
      const test::ProgramRun run = Run(*input, {"read,pread64:error=EIO:when=3+"}, mode);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, MessageLine(path(), "I/O error 5"));
      EXPECT_EQ(test::ReadBytes(path()), *input);
      // What was read before the failed read is written, as the start of the join, and not all
      // of it.
      const std::string written = test::ReadBytes(output());
      const std::string whole = test::ConvertOracle(*input, mode);
      EXPECT_GT(written.size(), 0u);
      EXPECT_LT(written.size(), whole.size());
      EXPECT_TRUE(whole.starts_with(written)) << written.size() << " bytes written";
      // Blocks join on their own: every read before the failed one is written whole, and
      // nothing after it.
      if (mode != Mode::kJoinEveryLine) continue;
      bool whole_reads = false;
      for (size_t pieces = 1; pieces < 12 && !whole_reads; ++pieces)
        whole_reads = written == test::ConvertOracle(input->substr(0, pieces * kPieceSize));
      EXPECT_TRUE(whole_reads) << written.size() << " bytes written";
    }
  }
}

TEST_F(CliInjectedFaults, AFailedWriteIsReportedBeforeALaterFailedRead) {
  // The first write fails, and so does every read after the first of a thread: the reads
  // made ahead of the write must not change which error the run reports.
  const std::string text = test::Prose(6 * kReadSize);
  for (const Mode mode : test::kModes) {
    SCOPED_TRACE(test::ModeTestName(mode));
    const test::ProgramRun run =
        Run(text, {"write,pwrite64:error=ENOSPC", "read,pread64:error=EIO:when=2+"}, mode);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ErrorLine(path(), kDiskFull));
    EXPECT_EQ(test::ReadBytes(output()), "");
    EXPECT_EQ(test::ReadBytes(path()), text);
  }
}

TEST_F(CliInjectedFaults, ARunWhoseThreadsCannotStartConvertsOnItsOwnThread) {
  // The system refuses every new thread, as it does when no stack can be mapped for one.
  const std::string text = test::Prose(6 * kReadSize + 1234);
  for (const Mode mode : test::kModes) {
    SCOPED_TRACE(test::ModeTestName(mode));
    const test::ProgramRun run =
        Run(text, {"clone3:error=EAGAIN", "clone:error=EAGAIN"}, mode, /*whole_process=*/true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(test::ReadBytes(output()) == test::ConvertOracle(text, mode));
    EXPECT_EQ(test::ReadBytes(path()), text);
  }
}

TEST_F(CliInjectedFaults, AParagraphRunWhoseLaterThreadsCannotStartJoinsAllTheSame) {
  // A file of a few reads goes on a reader and a writer, and its reads are joined in parts on
  // threads of their own: from the Nth new thread on the system refuses them, so that some
  // parts get a thread and the others are the caller's.
  const std::string text = test::ParagraphProse(3 * kReadSize + 1234);
  for (const Mode mode : {Mode::kParagraphs, Mode::kDehyphenate}) {
    for (int refused_from = 1; refused_from <= 6; ++refused_from) {
      SCOPED_TRACE(testing::Message() << test::ModeTestName(mode) << ", threads refused from the "
                                      << refused_from << "th on");
      const std::string when = ":when=" + std::to_string(refused_from) + "+";
      const test::ProgramRun run =
          Run(text, {"clone3:error=EAGAIN" + when, "clone:error=EAGAIN" + when}, mode,
              /*whole_process=*/true);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(test::ReadBytes(output()) == test::ConvertOracle(text, mode));
      EXPECT_EQ(test::ReadBytes(path()), text);
    }
  }
}

// How many system calls of the set `traced` (as strace's -e trace= names them) unwrap-cli makes
// on `files` that start as one of `calls` does, arguments and all; -1 when the run failed.
// `main_thread_only` counts those of the thread that runs small files alone.
int SystemCalls(const std::vector<std::string>& files, const std::string& traced,
                const std::vector<std::string>& calls, bool main_thread_only = false) {
  test::TempDir scratch;
  std::vector<std::string> argv =
      test::Traced({"-e", "trace=" + traced, "-o", scratch / "log", UNWRAP_CLI, "--quiet"});
  argv.insert(argv.end(), files.begin(), files.end());
  if (test::RunProgram(argv).status != 0) return -1;
  std::istringstream log(test::ReadBytes(scratch / "log"));
  int count = 0;
  // Each line is the thread's number, blanks, and the call; the first line is the main thread's.
  std::string main_thread;
  for (std::string line; std::getline(log, line);) {
    const std::string thread = line.substr(0, line.find(' '));
    if (main_thread.empty()) main_thread = thread;
    if (main_thread_only && thread != main_thread) continue;
    const std::string call =
        line.substr(std::min(line.find_first_not_of("0123456789 "), line.size()));
    for (const std::string& start : calls) count += call.starts_with(start) ? 1 : 0;
  }
  return count;
}

// The system calls of unwrap-cli's main thread, which runs small files, that map memory where
// the system chooses, or unmap it. Mappings at a place of the program's choosing are a
// sanitizer's own bookkeeping; so are those of the thread that waits for interrupts, which a
// sanitizer makes whenever that thread happens to start, before or after a short batch ends.
int MemoryMappings(const std::vector<std::string>& files) {
  return SystemCalls(files, "mmap,munmap", {"mmap(NULL", "munmap("}, true);
}

// Six small files, one call: what the first costs, each further one may not cost again.
class CliBatch : public testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace";
    for (int i = 0; i < 6; ++i) {
      files_.push_back(dir_ / ("f" + std::to_string(i) + ".txt"));
      test::WriteBytes(files_.back(), test::Prose(4000 + 1000 * i));
    }
  }

  test::TempDir dir_;
  std::vector<std::string> files_;
};

TEST_F(CliBatch, FurtherFilesMapNoMemoryOfTheirOwn) {
  const int one = MemoryMappings({files_[0]});
  ASSERT_GT(one, 0) << "strace cannot trace here";
  EXPECT_EQ(MemoryMappings(files_), one);
}

TEST_F(CliBatch, EachFurtherFileIsLookedAtOnlyAsOftenAsItNeeds) {
  // The input: by path whether it names a file at all, before the output is opened, whether it
  // may be written, and once open. The output: by path before it is opened, and once open.
  const std::string traced = "%%stat,access,faccessat,faccessat2,fcntl";
  const std::vector<std::string> calls = {"stat(",       "lstat(",      "fstat(",
                                          "newfstatat(", "statx(",      "access(",
                                          "faccessat(",  "faccessat2(", "fcntl("};
  const int one = SystemCalls({files_[0]}, traced, calls);
  ASSERT_GT(one, 0) << "strace cannot trace here";
  const int all = SystemCalls(files_, traced, calls);
  EXPECT_LE(all - one, 5 * 6) << (all - one) / 5.0 << " per further file";
}

}  // namespace
}  // namespace unwrap
