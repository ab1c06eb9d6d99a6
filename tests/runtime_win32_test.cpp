/*
 * Checks against real Windows paths that the program's name comes without its folder and that
 * folders don't pass as files.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "runtime/cmdline.h"
#include "runtime/files.h"
#include "tests/support/files.h"

namespace unwrap {
namespace {

TEST(CommandLine, ExecutableNameIsTheModulesFileName) {
  // Fails if the test binary is renamed.
  EXPECT_EQ(ExecutableName(), "unwrap_tests.exe");
}

TEST(ExistingFile, FilesCountFoldersAndMissingOnesDoNot) {
  test::TempDir dir;
  test::WriteBytes(dir / "a b.txt", "x");
  ASSERT_TRUE(::CreateDirectoryA((dir / "folder").c_str(), nullptr));
  EXPECT_TRUE(FileExists(dir / "a b.txt"));
  EXPECT_TRUE(FileExists(dir.path() + "\\a b.txt"));
  EXPECT_FALSE(FileExists(dir / "folder"));
  EXPECT_FALSE(FileExists(dir / "missing.txt"));
  // Windows reports a missing parent folder with a different error than a missing file.
  EXPECT_FALSE(FileExists(dir / "nodir\\a b.txt"));
}

}  // namespace
}  // namespace unwrap
