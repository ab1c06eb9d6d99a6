#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/shown_name.h"
#include "tests/support/files.h"
#include "tests/support/program.h"

namespace unwrap {
namespace {

// `s` as one word of the shell.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs unwrap-cli on `file` with standard error on a terminal of `columns` columns (script's
// pseudo-terminal) and returns what the terminal showed. The terminal is one that can move back
// over its line, whatever the suite's own runs on; `env` comes after and may say otherwise.
std::string TerminalOutput(const test::TempDir& dir, const std::string& file,
                           const std::string& options = "", int columns = 200,
                           const std::string& env = "") {
  test::WriteBytes(dir / "run.sh", "stty cols " + std::to_string(columns) +
                                       "\nexec env TERM=xterm " + env + " " + Quoted(UNWRAP_CLI) +
                                       " " + options + " " + Quoted(file) + "\n");
  test::ProgramOptions script;
  script.stdout_path = dir / "tty";
  script.stderr_into_stdout = true;
  test::RunProgram({"/usr/bin/script", "-qec", "sh " + Quoted(dir / "run.sh"), "/dev/null"},
                   script);
  return test::ReadBytes(dir / "tty");
}

// The lines the bar drew, each without the sequence that wipes the rest of its line.
std::vector<std::string> BarLines(const std::string& shown) {
  std::vector<std::string> lines;
  size_t start = 0;
  while ((start = shown.find('\r', start)) != std::string::npos) {
    size_t end = shown.find('\r', start + 1);
    std::string line = shown.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    if (const size_t wipe = line.find("\033[K"); wipe != std::string::npos) line.erase(wipe);
    if (!line.empty()) lines.push_back(line);
    start = start + 1;
  }
  return lines;
}

const std::string& BigText() {
  static const std::string text = [] {
    std::string t;
    while (t.size() < (20u << 20)) t += "A hard-wrapped line of prose.\r\nand on it goes\r\n";
    return t;
  }();
  return text;
}

TEST(CliProgress, ShownOnATerminalForALargeFileUnlessQuiet) {
  test::TempDir dir;
  test::WriteBytes(dir / "big.txt", BigText());

  const std::string shown = TerminalOutput(dir, dir / "big.txt");
  // The bar is redrawn in place and wiped when the file is done.
  EXPECT_NE(shown.find("\r[#"), std::string::npos);
  EXPECT_NE(shown.find(" 99% " + (dir / "big.txt")), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K");

  EXPECT_EQ(TerminalOutput(dir, dir / "big.txt", "--quiet"), "");
  // A terminal that cannot move back over its line gets no bar.
  EXPECT_EQ(TerminalOutput(dir, dir / "big.txt", "", 200, "TERM=dumb"), "");

  // A failed run wipes its bar before the message, which starts a line of its own.
  test::WriteBytes(dir / "full.txt", BigText());
  std::filesystem::create_symlink("/dev/full", dir / "_full.txt");
  const std::string failed = TerminalOutput(dir, dir / "full.txt");
  EXPECT_NE(failed.find("\r\033[Kunwrap-cli: " + (dir / "full.txt") + ": Disk full.\r\n"),
            std::string::npos)
      << failed;

  // A small file converts faster than a bar could be read.
  test::WriteBytes(dir / "big.txt", "short\r\n");
  EXPECT_EQ(TerminalOutput(dir, dir / "big.txt"), "");
}

TEST(CliProgress, FitsTheTerminalsWidthAndShortensALongNameInTheMiddle) {
  test::TempDir dir;
  test::WriteBytes(dir / "big.txt", BigText());
  struct Case {
    int columns;
    std::string name;
    bool bar;           // drawn with its brackets
    bool said = false;  // the terminal says no width: the columns come from $COLUMNS
  };
  const Case cases[] = {
      {200, "book.txt", true},
      {60, std::string(100, 'a') + ".txt", true},
      {50, "Очень длинное имя файла с русскими буквами.txt", true},
      {40, "\xe6\x9b\xb8\xe5\x90\x8d\xe6\x9b\xb8\xe5\x90\x8d\xe6\x9b\xb8\xe5\x90\x8d.txt", true},
      {15, "a rather long name.txt", false},
      {70, "esc\x1b]0;owned\a\x1b[2J and more to make it long enough.txt", true},
      {45, std::string(60, 'c') + ".txt", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " " << c.name);
    const std::string path = dir / c.name;
    std::filesystem::create_hard_link(dir / "big.txt", path);
    const std::string shown =
        c.said ? TerminalOutput(dir, path, "", 0, "COLUMNS=" + std::to_string(c.columns))
               : TerminalOutput(dir, path, "", c.columns);
    const std::string name = ShownName(path, true);
    EXPECT_EQ(shown.find('\n'), std::string::npos);
    std::string rest = shown;
    for (size_t at; (at = rest.find("\033[K")) != std::string::npos;) rest.erase(at, 3);
    EXPECT_EQ(rest.find('\x1b'), std::string::npos);
    const std::vector<std::string> lines = BarLines(shown);
    ASSERT_FALSE(lines.empty()) << shown;
    for (const std::string& line : lines) {
      EXPECT_LT(DisplayWidth(line, true), c.columns) << line;
      EXPECT_EQ(line[0] == '[', c.bar) << line;
      const int prefix = static_cast<int>(line.find("% ")) + 2;
      const std::string shown_name = line.substr(static_cast<size_t>(prefix));
      EXPECT_EQ(shown_name.substr(0, 4), name.substr(0, 4)) << line;
      EXPECT_EQ(shown_name.substr(shown_name.size() - 4), name.substr(name.size() - 4)) << line;
      // Whole where it fits, else around an ellipsis.
      EXPECT_EQ(shown_name == name, prefix + DisplayWidth(name, true) < c.columns) << line;
      if (shown_name != name) {
        EXPECT_NE(shown_name.find("\u2026"), std::string::npos) << line;
      }
    }
    std::filesystem::remove(path);
    std::filesystem::remove(dir / ("_" + c.name));
  }
}

}  // namespace
}  // namespace unwrap
