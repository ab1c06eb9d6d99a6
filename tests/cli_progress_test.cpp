#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"

namespace unwrap {
namespace {

// Runs unwrap-cli on `file` with standard error on a terminal (script's pseudo-terminal) and
// returns what the terminal showed.
std::string TerminalOutput(const test::TempDir& dir, const std::string& options) {
  const std::string command = "script -qec \"'" UNWRAP_CLI "' " + options + " '" +
                              (dir / "big.txt") + "'\" /dev/null > '" + (dir / "tty") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return test::ReadBytes(dir / "tty");
}

TEST(CliProgress, ShownOnATerminalForALargeFileUnlessQuiet) {
  test::TempDir dir;
  std::string text;
  while (text.size() < (20u << 20)) text += "A hard-wrapped line of prose.\r\nand on it goes\r\n";
  test::WriteBytes(dir / "big.txt", text);

  const std::string shown = TerminalOutput(dir, "");
  // The bar is redrawn in place and wiped when the file is done.
  EXPECT_NE(shown.find("\r[#"), std::string::npos);
  EXPECT_NE(shown.find(" 99% " + (dir / "big.txt")), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K");

  EXPECT_EQ(TerminalOutput(dir, "--quiet"), "");

  // A small file converts faster than a bar could be read.
  test::WriteBytes(dir / "big.txt", "short\r\n");
  EXPECT_EQ(TerminalOutput(dir, ""), "");
}

}  // namespace
}  // namespace unwrap
