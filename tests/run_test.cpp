#include "conversion/join.h"
#include "conversion/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"

namespace unwrap {
namespace {

// Records what a run asks of its window; asks to be serviced before every block unless told
// otherwise.
class RecordingHost : public RunHost {
 public:
  explicit RecordingHost(std::chrono::microseconds interval = {}) : interval_(interval) {}
  void SetInitialDir(const std::string& dir) override { initial_dir = dir; }
  void SetProgressMax(int64_t max) override { this->max = max; }
  int64_t ProgressPosition() override { return position; }
  void SetProgressPosition(int64_t p) override {
    position = p;
    positions.push_back(p);
  }
  void ProcessMessages() override {
    ++serviced;
    serviced_at.push_back(position);
  }
  std::chrono::microseconds ServiceInterval() const override { return interval_; }

  std::string initial_dir = "unset";
  int64_t max = -1;
  int64_t position = -1;
  std::vector<int64_t> positions;
  int serviced = 0;
  std::vector<int64_t> serviced_at;  // the position at each call

 private:
  std::chrono::microseconds interval_;
};

// Hard-wrapped prose with every kind of line end, long enough for `size` bytes.
std::string Prose(size_t size) {
  const std::string lines[] = {"A line that runs on\r\n",
                               "and ends here.\r\n",
                               "Quoted.\"\r\n",
                               "LF alone\n",
                               "Really?\r\n",
                               "\r\n",
                               "lone CR\r",
                               "Yes!\r\n"};
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += lines[i % std::size(lines)];
  text.resize(size);
  return text;
}

int CodeOf(const std::string& path, RunHost& host) {
  try {
    work(path, host);
  } catch (const IoError& e) {
    return e.code();
  }
  return 0;
}

TEST(Run, ConvertsEveryLengthAroundTheBlockEdges) {
  test::TempDir dir;
  // Reads of one block, of a few, and of the full size give the same bytes and the same steps.
  for (int blocks_per_read : {1, 2, 3, kBlocksPerRead}) {
    for (size_t size : {0, 1, 999, 1000, 1001, 2500, 3000, 7999, 9000}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, " << blocks_per_read << " per read");
      const std::string input = Prose(size);
      test::WriteBytes(dir / "book.txt", input);
      RecordingHost host;
      work(dir / "book.txt", host, blocks_per_read);

      EXPECT_EQ(test::ReadBytes(dir / "_book.txt"), test::ConvertOracle(input));
      EXPECT_EQ(test::ReadBytes(dir / "book.txt"), input);
      EXPECT_EQ(host.initial_dir, dir.path() + "/");
      EXPECT_EQ(host.max, static_cast<int64_t>(size));
      // Reset to 0, one step of 1000 per full block, back to 0 at the end.
      std::vector<int64_t> expected = {0};
      for (size_t done = 1000; done <= size; done += 1000) expected.push_back(done);
      expected.push_back(0);
      EXPECT_EQ(host.positions, expected);
      // Serviced before every block, and before the read that finds the end.
      std::vector<int64_t> serviced_at;
      for (size_t done = 0; done <= size; done += 1000) serviced_at.push_back(done);
      EXPECT_EQ(host.serviced_at, serviced_at);
    }
  }
}

TEST(Run, ServicesTheWindowByTheClockNotByTheBlock) {
  test::TempDir dir;
  const std::string input = Prose(10 * kBlocksPerRead * kBlockSize + 500);
  test::WriteBytes(dir / "a.txt", input);
  // An interval longer than any run: only the call before the first read remains.
  RecordingHost patient(std::chrono::hours(1));
  work(dir / "a.txt", patient);
  EXPECT_EQ(patient.serviced_at, std::vector<int64_t>{0});
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(input));
  // The run's own interval: however fast the machine, never more than once per read.
  RecordingHost usual(kServiceInterval);
  work(dir / "a.txt", usual);
  EXPECT_GE(usual.serviced, 1);
  EXPECT_LE(usual.serviced, 11);
}

TEST(Run, InputFromAPipeEndsOnlyAtItsEnd) {
  // The writer hands the bytes over in pieces that end inside blocks, pausing between them, so
  // the reads meet a pipe that has less than asked for.
  const std::string input = Prose(5 * kBlocksPerRead * kBlockSize + 777);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::thread writer([&] {
    const size_t pieces[] = {1, 999, 1001, 4096, 333, 65536};
    size_t done = 0;
    for (int i = 0; done < input.size(); ++i) {
      const size_t piece = std::min(pieces[i % std::size(pieces)], input.size() - done);
      ASSERT_EQ(::write(pipe_ends[1], input.data() + done, piece), static_cast<ssize_t>(piece));
      done += piece;
      if (i % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(pipe_ends[1]);
  });
  test::TempDir dir;
  {
    const int saved_stdin = ::dup(0);
    ::dup2(pipe_ends[0], 0);
    ::close(pipe_ends[0]);
    File in = File::StandardInput();
    ::dup2(saved_stdin, 0);
    ::close(saved_stdin);
    File out = File::CreateOutput(dir / "out", dir / "none");
    NullHost host;
    JoinStream(in, out, host);
  }
  writer.join();
  EXPECT_EQ(test::ReadBytes(dir / "out"), test::ConvertOracle(input));
}

TEST(Run, ShortFilesComeOutIdentical) {
  test::TempDir dir;
  const std::string input = "one\r\ntwo.\r\nthree\n";
  test::WriteBytes(dir / "a.txt", input);
  NullHost host;
  work(dir / "a.txt", host);
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), input);
}

TEST(Run, BlockThatJoinsToNothingStillContinues) {
  test::TempDir dir;
  const std::string input = std::string(1000, '\r') + "tail.\r\n";
  test::WriteBytes(dir / "a.txt", input);
  NullHost host;
  work(dir / "a.txt", host);
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), "tail.\r\n");
}

TEST(Run, OverwritesAnEarlierOutputAndConvertsItsOwnOutput) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", Prose(1500));
  test::WriteBytes(dir / "_a.txt", std::string(5000, 'z'));
  NullHost host;
  work(dir / "a.txt", host);
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(Prose(1500)));
  work(dir / "_a.txt", host);
  EXPECT_TRUE(test::Exists(dir / "__a.txt"));
}

TEST(Run, FailuresLeaveTheInputAndSayWhy) {
  test::TempDir dir;
  RecordingHost host;
  // The output is created before the input is found missing.
  EXPECT_EQ(CodeOf(dir / "missing.txt", host), kFileNotFound);
  EXPECT_EQ(test::ReadBytes(dir / "_missing.txt"), "");
  EXPECT_EQ(host.initial_dir, dir.path() + "/");

  // A missing folder fails at the output; nothing is created.
  EXPECT_EQ(CodeOf(dir / "nodir/a.txt", host), kInvalidFilename);
  EXPECT_FALSE(test::Exists(dir / "nodir"));

  // A folder given as the input.
  ::mkdir((dir / "folder").c_str(), 0777);
  EXPECT_EQ(CodeOf(dir / "folder", host), kAccessDenied);
}

TEST(Run, FullDiskKeepsThePositionOfTheBlockThatFailed) {
  struct DiskFullCase {
    const char* name;
    std::string input;
    int64_t position;  // where the bar stays: at the block whose write failed
  };
  // Every write to /dev/full fails, also one of 0 bytes.
  const DiskFullCase cases[] = {
      {"the first block fails", Prose(2500), 1000},
      {"a block that joins to nothing fails too", std::string(2000, '\r') + Prose(1500), 1000},
      {"only a short block", Prose(999), 0},
  };
  for (const DiskFullCase& c : cases) {
    for (int blocks_per_read : {1, 2, kBlocksPerRead}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << blocks_per_read << " per read");
      test::TempDir dir;
      test::WriteBytes(dir / "a.txt", c.input);
      ASSERT_EQ(::symlink("/dev/full", (dir / "_a.txt").c_str()), 0);
      RecordingHost host;
      try {
        work(dir / "a.txt", host, blocks_per_read);
        ADD_FAILURE() << "no error";
      } catch (const IoError& e) {
        EXPECT_EQ(e.code(), kDiskFull);
      }
      EXPECT_EQ(host.position, c.position);
      EXPECT_EQ(host.max, static_cast<int64_t>(c.input.size()));
      EXPECT_EQ(test::ReadBytes(dir / "a.txt"), c.input);
    }
  }
}

TEST(Run, NoHandleLeftForTheInputIsTooManyOpenFiles) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", "text");
  // The output takes the next free descriptor; the input then finds none.
  const int next = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(next, 0);
  ::close(next);
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  lowered.rlim_cur = static_cast<rlim_t>(next + 1);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  NullHost host;
  const int code = CodeOf(dir / "a.txt", host);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, kTooManyOpenFiles);
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), "");
  EXPECT_EQ(test::ReadBytes(dir / "a.txt"), "text");
}

int ConvertCode(const std::string& path) {
  NullHost host;
  return CodeOf(path, host);
}

TEST(Run, UnprivilegedUserMeetsTheFileModes) {
  test::TempDir dir;
  // A read-only input is opened for writing too, so it fails after the output exists.
  test::WriteBytes(dir / "ro.txt", "text");
  ::chmod((dir / "ro.txt").c_str(), 0444);
  EXPECT_EQ(test::RunUnprivileged(ConvertCode, dir / "ro.txt"), kAccessDenied);
  EXPECT_EQ(test::ReadBytes(dir / "_ro.txt"), "");
  EXPECT_EQ(test::ReadBytes(dir / "ro.txt"), "text");

  // A folder that may not be written: nothing is created and the input is not touched.
  ::mkdir((dir / "locked").c_str(), 0777);
  test::WriteBytes(dir / "locked/a.txt", "text");
  ::chmod((dir / "locked/a.txt").c_str(), 0666);
  ::chmod((dir / "locked").c_str(), 0555);
  EXPECT_EQ(test::RunUnprivileged(ConvertCode, dir / "locked/a.txt"), kAccessDenied);
  EXPECT_FALSE(test::Exists(dir / "locked/_a.txt"));
  ::chmod((dir / "locked").c_str(), 0777);
}

TEST(Run, OutputThatLeadsBackToTheInputChangesNothing) {
  test::TempDir dir;
  const std::string input = Prose(3000);
  test::WriteBytes(dir / "a.txt", input);
  ASSERT_EQ(::symlink("a.txt", (dir / "_a.txt").c_str()), 0);
  test::WriteBytes(dir / "b.txt", input);
  ASSERT_EQ(::link((dir / "b.txt").c_str(), (dir / "_b.txt").c_str()), 0);
  NullHost host;
  EXPECT_EQ(CodeOf(dir / "a.txt", host), kOutputIsInput);
  EXPECT_EQ(CodeOf(dir / "b.txt", host), kOutputIsInput);
  EXPECT_EQ(test::ReadBytes(dir / "a.txt"), input);
  EXPECT_EQ(test::ReadBytes(dir / "b.txt"), input);
}

}  // namespace
}  // namespace unwrap
