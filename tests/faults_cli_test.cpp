// Faults made for real, met by unwrap-cli.
#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"
#include "runtime/paths.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

using test::FaultCase;
using test::NameCase;

std::string ErrorLine(const std::string& path, int code) {
  return "unwrap-cli: " + path + ": " + ErrorBoxText(IoMessage(code)) + "\n";
}

class CliFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(CliFaults, ReportsEachFileAndGoesOn) {
  const FaultCase& c = GetParam();
  test::PreparedFault fault(c);
  if (!fault.skip().empty()) GTEST_SKIP() << fault.skip();
  test::ProgramOptions options;
  options.without_file_mode_bypass = c.without_file_mode_bypass;
  // The standard streams and the output take all there are; a second run that still gets as
  // far as the first shows that the first left nothing open.
  if (c.few_descriptors) options.descriptors = 4;
  const test::ProgramRun run =
      test::RunProgram({UNWRAP_CLI, "--quiet", "--", fault.input(), fault.input()}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, ErrorLine(fault.input(), c.code) + ErrorLine(fault.input(), c.code));
  EXPECT_EQ(run.out, "");
  fault.ExpectUnharmed();
}

std::string CaseName(const testing::TestParamInfo<FaultCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Real, CliFaults, testing::ValuesIn(test::FaultCases()), CaseName);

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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ProgramOptions options;
    options.stdin_path = c.stdin_path;
    options.stdout_path = c.stdout_path;
    const test::ProgramRun run = test::RunProgram({UNWRAP_CLI, "-"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ErrorLine("-", c.code));
  }
  EXPECT_EQ(test::ReadBytes(dir / "in"), test::Prose(2500));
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

TEST(CliFullDisk, FillsMidFileThenSaysDiskFullAndGoesOn) {
  test::TempDir dir;
  test::SmallDisk disk(dir.path(), 64 << 10);
  if (!disk.failure().empty()) GTEST_SKIP() << disk.failure();
  // The inputs and b's output take 12 pages; 16 KiB are left for a's output, which then meets a
  // short write. The missing c after it still gets its empty output, which takes no page.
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
  EXPECT_EQ(test::ReadBytes(dir / "_c.txt"), "");
}

}  // namespace
}  // namespace unwrap
