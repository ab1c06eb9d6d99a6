#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "conversion/run.h"
#include "runtime/errors.h"
#include "tests/support/files.h"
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
