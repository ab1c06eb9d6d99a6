#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "conversion/run.h"
#include "runtime/errors.h"
#include "runtime/paths.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"

namespace unwrap {
namespace {

// Records what a run asks of its window.
class RecordingHost : public RunHost {
 public:
  void SetInitialDir(const std::string& dir) override { initial_dir = dir; }
  void SetProgressMax(int64_t max) override { this->max = max; }
  int64_t ProgressPosition() override { return position; }
  void SetProgressPosition(int64_t p) override {
    position = p;
    positions.push_back(p);
  }
  void ProcessMessages() override { ++serviced; }
  // Serviced before every block: the rhythm that these tests count.
  std::chrono::microseconds ServiceInterval() const override { return {}; }

  std::string initial_dir = "unset";
  int64_t max = -1;
  int64_t position = -1;
  std::vector<int64_t> positions;
  int serviced = 0;
};

// Hard-wrapped prose with every kind of line end, long enough for `size` bytes.
std::string Prose(size_t size) {
  const std::string lines[] = {"A line that runs on\r\n", "and ends here.\r\n", "Quoted.\"\r\n",
                               "LF alone\n", "Really?\r\n", "\r\n", "lone CR\r", "Yes!\r\n"};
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
  for (size_t size : {0, 1, 999, 1000, 1001, 2500, 3000, 7999}) {
    SCOPED_TRACE(size);
    const std::string input = Prose(size);
    test::WriteBytes(dir / "book.txt", input);
    RecordingHost host;
    work(dir / "book.txt", host);

    EXPECT_EQ(test::ReadBytes(dir / "_book.txt"), test::ConvertOracle(input));
    EXPECT_EQ(test::ReadBytes(dir / "book.txt"), input);
    EXPECT_EQ(host.initial_dir, dir.path() + "/");
    EXPECT_EQ(host.max, static_cast<int64_t>(size));
    // Reset to 0, one step of 1000 per full block, back to 0 at the end.
    std::vector<int64_t> expected = {0};
    for (size_t done = 1000; done <= size; done += 1000) expected.push_back(done);
    expected.push_back(0);
    EXPECT_EQ(host.positions, expected);
    EXPECT_EQ(host.serviced, static_cast<int>(size / 1000 + 1));
  }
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

TEST(Run, FullDiskKeepsThePositionReached) {
  test::TempDir dir;
  const std::string input = Prose(2500);
  test::WriteBytes(dir / "a.txt", input);
  ASSERT_EQ(::symlink("/dev/full", (dir / "_a.txt").c_str()), 0);
  RecordingHost host;
  EXPECT_EQ(CodeOf(dir / "a.txt", host), kDiskFull);
  EXPECT_EQ(host.position, 1000);
  EXPECT_EQ(host.max, 2500);
  EXPECT_EQ(test::ReadBytes(dir / "a.txt"), input);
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
