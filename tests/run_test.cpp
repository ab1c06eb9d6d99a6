#include "conversion/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/errors.h"
#include "tests/support/files.h"
#include "tests/support/run_host.h"

namespace unwrap {
namespace {

using test::CodeOf;
using test::RecordingHost;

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
