/*
 * Runs the conversion against the Windows file system's own rules: sharing locks, the read-only
 * attribute, backslash paths, the path length limit, hard links and leftover outputs. Each test
 * sets up its files in a temporary folder of its own, runs CodeOf for the resulting error number
 * or JoinFile for the output, and then reads files back. An empty underscore file beside the input
 * shows that the run got past its output and failed at the input.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "conversion/run.h"
#include "runtime/errors.h"
#include "runtime/paths.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/run_host.h"
#include "tests/support/text.h"
#include "tests/support/windows_win32.h"

namespace unwrap {
namespace {

using test::CodeOf;
using test::Prose;

TEST(RunOnWindows, InputHeldWithoutWriteSharingFailsWithTheSystemsNumber) {
  test::TempDir dir;
  const std::string input = Prose(2500);
  test::WriteBytes(dir / "held.txt", input);
  const HANDLE other = test::HeldWithoutWriteSharing(dir / "held.txt");
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  NullHost host;
  // The code is kept rather than checked here, so that the other handle is closed before any check
  // reads the files.
  const int code = CodeOf(dir / "held.txt", host);
  ::CloseHandle(other);
  EXPECT_EQ(code, ERROR_SHARING_VIOLATION);
  // ERROR_SHARING_VIOLATION is 32, a number without words of its own, so the message carries the
  // number itself.
  EXPECT_EQ(IoMessage(code), "I/O error 32");
  // The output was created before the input was refused.
  EXPECT_EQ(test::ReadBytes(dir / "_held.txt"), "");
  EXPECT_EQ(test::ReadBytes(dir / "held.txt"), input);
}

// True when a read-only file can still be opened for writing here, as root's file capabilities
// allow (test.sh runs the suites without them).
bool ReadOnlyIsIgnored(const std::string& probe) {
  test::WriteBytes(probe, "");
  ::SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_READONLY);
  const HANDLE h = ::CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  // The probe is opened with share mode 0, so it could not be deleted while this handle is open.
  // DeleteFileA also refuses read-only files, hence the attribute's reset before it.
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  ::SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileA(probe.c_str());
  return h != INVALID_HANDLE_VALUE;
}

TEST(RunOnWindows, ReadOnlyInputIsAccessDeniedAfterTheOutputExists) {
  test::TempDir dir;
  if (ReadOnlyIsIgnored(dir.path() + "\\probe")) GTEST_SKIP() << "read-only is ignored here";
  NullHost host;
  const std::string input = dir.path() + "\\ro.txt";
  test::WriteBytes(input, "text");
  ASSERT_TRUE(::SetFileAttributesA(input.c_str(), FILE_ATTRIBUTE_READONLY));
  // The attribute is taken off again before the checks, as Windows does not delete a read-only
  // file.
  const int code = CodeOf(input, host);
  ::SetFileAttributesA(input.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(code, kAccessDenied);
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_ro.txt"), "");
  EXPECT_EQ(test::ReadBytes(input), "text");
}

TEST(RunOnWindows, BackslashPathsWithBlanks) {
  test::TempDir dir;
  const std::string folder = dir.path() + "\\my texts";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  const std::string input = Prose(3500);
  test::WriteBytes(folder + "\\the book.txt", input);
  test::RecordingHost host;
  JoinFile(folder + "\\the book.txt", host);
  EXPECT_EQ(test::ReadBytes(folder + "\\_the book.txt"), test::ConvertOracle(input));
  EXPECT_EQ(host.initial_dir, folder + "\\");

  // A folder of the path that does not exist, and a missing file in one that does.
  EXPECT_EQ(CodeOf(dir.path() + "\\no folder\\the book.txt", host), kInvalidFilename);
  EXPECT_FALSE(test::Exists(dir.path() + "\\no folder"));
  EXPECT_EQ(CodeOf(folder + "\\gone.txt", host), kFileNotFound);
  EXPECT_EQ(test::ReadBytes(folder + "\\_gone.txt"), "");
}

TEST(RunOnWindows, PathTooLongForTheSystemIsRefusedNotCut) {
  test::TempDir dir;
  // The longest path the system takes is MAX_PATH - 1 UTF-16 units, here one byte each; the
  // output's is one longer than the input's.
  const auto path_of_length = [&](size_t n) {
    // The 1 is the backslash: with a folder of 40 bytes and n = 258, 217 letters follow and 40 + 1
    // + 217 = 258. The folder must be shorter than n - 1, or the unsigned subtraction wraps.
    return dir.path() + "\\" + std::string(n - dir.path().size() - 1, 'n');
  };
  NullHost host;
  // MAX_PATH is 260, so this input has 258 units and its output 259, the longest allowed.
  const std::string fits = path_of_length(MAX_PATH - 2);
  test::WriteBytes(fits, "text");
  EXPECT_EQ(CodeOf(fits, host), 0);
  EXPECT_EQ(test::ReadBytes(ExtractFilePath(fits) + "_" + ExtractFileName(fits)), "text");

  // At 259 units the input itself can still be created; only its output, at 260, is over the
  // limit.
  const std::string too_long = path_of_length(MAX_PATH - 1);
  test::WriteBytes(too_long, "text");
  EXPECT_EQ(CodeOf(too_long, host), kNameTooLong);
  EXPECT_EQ(IoMessage(kNameTooLong), "File name too long");
  EXPECT_EQ(CodeOf(dir.path() + "\\" + std::string(400, 'n'), host), kNameTooLong);
}

TEST(RunOnWindows, OutputThatIsAHardLinkToTheInputChangesNothing) {
  test::TempDir dir;
  const std::string input = Prose(3000);
  test::WriteBytes(dir / "b.txt", input);
  // The link takes the very name the run gives its output, so truncating that output would empty
  // the input.
  if (!::CreateHardLinkA((dir / "_b.txt").c_str(), (dir / "b.txt").c_str(), nullptr)) {
    GTEST_SKIP() << "no hard links here: error " << ::GetLastError();
  }
  NullHost host;
  EXPECT_EQ(CodeOf(dir / "b.txt", host), kOutputIsInput);
  EXPECT_EQ(test::ReadBytes(dir / "b.txt"), input);
}

TEST(RunOnWindows, AnEarlierLongerOutputIsTruncated) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", "short.\r\n");
  // Without truncation, 4992 of these bytes would remain after the 8 that the run writes.
  test::WriteBytes(dir / "_a.txt", std::string(5000, 'z'));
  NullHost host;
  JoinFile(dir / "a.txt", host);
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), "short.\r\n");
}

}  // namespace
}  // namespace unwrap
