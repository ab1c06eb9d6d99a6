#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "conversion/join.h"
#include "conversion/run.h"
#include "runtime/errors.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/run_host.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

using test::CodeOf;
using test::Prose;
using test::RecordingHost;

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

// Notes the blocks that the output holds at the 600th block of the run, and then fails the run
// there when asked to.
class BlockWatchingHost : public RecordingHost {
 public:
  BlockWatchingHost(std::string output, bool fail) : output_(std::move(output)), fail_(fail) {}
  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    if (serviced != 600) return;
    blocks_during_run = test::AllocatedBytes(output_);
    if (fail_) throw IoError(kCloseFailed);
  }
  int64_t blocks_during_run = -1;

 private:
  std::string output_;
  bool fail_;
};

TEST(Run, TheOutputsRoomIsSetAsideAndWhatItDidNotUseGivenBack) {
  // Each block joins to a tenth of itself, so the output needs far less than the input's room.
  std::string input;
  for (int block = 0; block < 3 * kBlocksPerRead + 7; ++block)
    input += std::string(100, 'w') + std::string(900, '\r');
  const struct {
    const char* name;
    bool fail;
    int code;
  } cases[] = {{"a run", false, 0}, {"a failed run", true, kCloseFailed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::WriteBytes(dir / "a.txt", input);
    BlockWatchingHost host(dir / "_a.txt", c.fail);
    EXPECT_EQ(CodeOf(dir / "a.txt", host), c.code);
    // Set aside before the first write: the whole input's room, not only what was written.
    EXPECT_GE(host.blocks_during_run, static_cast<int64_t>(input.size()));
    const std::string output = test::ReadBytes(dir / "_a.txt");
    EXPECT_EQ(output, test::ConvertOracle(input).substr(0, output.size()));
    if (!c.fail) {
      EXPECT_EQ(output.size(), input.size() / 10);
    }
    // Given back: no more than the written bytes' pages, whatever the file system rounds to.
    const int64_t slack = 64 << 10;
    EXPECT_LE(test::AllocatedBytes(dir / "_a.txt"), static_cast<int64_t>(output.size()) + slack);
  }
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
