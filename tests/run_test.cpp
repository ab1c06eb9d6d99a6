#include "conversion/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/paths.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/run_host.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

using test::CodeOf;
using test::Prose;
using test::RecordingHost;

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
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(CodeOf(dir / "folder", host), kAccessDenied);
}

}  // namespace
}  // namespace unwrap
