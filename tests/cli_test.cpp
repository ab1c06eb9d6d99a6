#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/program.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

// Runs unwrap-cli with `args`, feeding `input` to its standard input.
test::ProgramRun RunCli(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> argv = {UNWRAP_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  test::ProgramOptions options;
  options.input = input;
  return test::RunProgram(argv, options);
}

using test::kText;

// The names in `folder`, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Cli, ConvertsEachFileAndGoesOnPastAFailure) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", kText);
  test::WriteBytes(dir / "-b.txt", kText + kText);
  const test::ProgramRun o = RunCli({dir / "a.txt", dir / "missing.txt", "--", dir / "-b.txt"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "unwrap-cli: " + (dir / "missing.txt") + ": File not found.\n");
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(kText));
  EXPECT_EQ(test::ReadBytes(dir / "_-b.txt"), test::ConvertOracle(kText + kText));
  EXPECT_EQ(test::ReadBytes(dir / "a.txt"), kText);
}

TEST(Cli, StatusIsZeroWhenEveryFileConverted) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", kText);
  const test::ProgramRun o = RunCli({"--quiet", dir / "a.txt"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "");
}

TEST(Cli, APathThatNamesNoFileGetsNoOutput) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", kText);
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {dir / "missing.txt", "File not found."},   {dir / "folder", "File access denied."},
      {dir / "folder/", "File access denied."},   {dir / "no-folder/a.txt", "Invalid filename."},
      {dir / "a.txt/a.txt", "Invalid filename."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const test::ProgramRun o = RunCli({c.path, dir / "a.txt"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "unwrap-cli: " + c.path + ": " + c.message + "\n");
    // The next file still runs; nothing else appears.
    EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(kText));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"_a.txt", "a.txt", "folder"}));
    EXPECT_EQ(Names(dir / "folder"), std::vector<std::string>{});
  }
}

TEST(Cli, AnEmptyArgumentIsAUsageErrorAndNothingRuns) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", kText);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{""}, std::vector<std::string>{"a.txt", ""},
        std::vector<std::string>{"--", "", "a.txt"}}) {
    SCOPED_TRACE(args.size());
    std::vector<std::string> argv = {UNWRAP_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ProgramOptions options;
    options.cwd = dir.path();
    const test::ProgramRun o = test::RunProgram(argv, options);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err,
              "unwrap-cli: FILE is empty: an empty argument names no file\n"
              "Try 'unwrap-cli --help' for more information.\n");
    // Neither a file named "_" nor the other file's output.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.txt"});
  }
}

TEST(Cli, StandardInputToStandardOutput) {
  const std::string big = kText + kText + kText;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
    const test::ProgramRun o = RunCli(args, big);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, test::ConvertOracle(big));
  }
}

TEST(Cli, PipeShortReadsDoNotEndTheInput) {
  // Bytes trickle through a pipe in pieces smaller than a block.
  test::TempDir dir;
  test::WriteBytes(dir / "in", kText + kText);
  const std::string command = "(head -c 700 '" + (dir / "in") + "'; sleep 0.2; tail -c +701 '" +
                              (dir / "in") + "') | '" UNWRAP_CLI "' > '" + (dir / "out") + "'";
  ASSERT_EQ(test::RunProgram({"/bin/sh", "-c", command}).status, 0);
  EXPECT_EQ(test::ReadBytes(dir / "out"), test::ConvertOracle(kText + kText));
}

TEST(Cli, ParagraphModesForFilesAndStandardInput) {
  struct Case {
    std::vector<std::string> options;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {{"-p"}, "The quick brown\nfox.\n\nNew\npara\n", "The quick brown fox.\n\nNew para\n"},
      {{"--paragraphs"},
       "items:\r\n- one\r\n- two\r\ncontinued\r\n",
       "items:\r\n- one\r\n- two continued\r\n"},
      {{"-pq"}, "> a\n> b\nreply\nhere\n", "> a\n> b\nreply here\n"},
      {{"-p"}, "exam-\nple\n", "exam-ple\n"},
      {{"--dehyphenate"}, "exam-\nple\nEx-\nAmple\n", "example Ex-Ample\n"},
      {{"-p", "--dehyphenate"}, "exam-\nple\n", "example\n"},
      // The default's blocks: a text shorter than one comes out as it went in.
      {{}, "The quick brown\nfox.\n", "The quick brown\nfox.\n"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + " " + testing::PrintToString(c.in));
    test::WriteBytes(dir / "a.txt", c.in);
    std::vector<std::string> args = c.options;
    args.push_back(dir / "a.txt");
    const test::ProgramRun file = RunCli(args);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), c.out);
    const test::ProgramRun piped = RunCli(c.options, c.in);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, c.out);
  }
}

TEST(Cli, Utf16FromAFileAndFromAPipeWhoseFirstReadIsOneByte) {
  test::TempDir dir;
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "BE" : "LE");
    const std::string text = test::Utf16(kText, big_endian);
    test::WriteBytes(dir / "u.txt", text);
    ASSERT_EQ(RunCli({dir / "u.txt"}).status, 0);
    EXPECT_EQ(test::ReadBytes(dir / "_u.txt"), test::ConvertOracle(text));
    // The byte-order mark comes in two reads: the run still takes it for one.
    const std::string command = "(head -c 1 '" + (dir / "u.txt") + "'; sleep 0.2; tail -c +2 '" +
                                (dir / "u.txt") + "') | '" UNWRAP_CLI "' > '" + (dir / "out") + "'";
    ASSERT_EQ(test::RunProgram({"/bin/sh", "-c", command}).status, 0);
    EXPECT_EQ(test::ReadBytes(dir / "out"), test::ConvertOracle(text));
  }
}

TEST(Cli, UsageErrorsSayWhoAndWhereToLook) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--no-such-option"}, std::vector<std::string>{"-x", "a.txt"},
        std::vector<std::string>{"--\x1b[2J\nforged"}}) {
    SCOPED_TRACE(args[0]);
    const test::ProgramRun o = RunCli(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("unwrap-cli: ", 0), 0u) << o.err;
    const std::string last = "\nTry 'unwrap-cli --help' for more information.\n";
    ASSERT_GE(o.err.size(), last.size());
    EXPECT_EQ(o.err.substr(o.err.size() - last.size()), last);
    // One line of its own before the hint, whatever the option held.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - last.size()) << o.err;
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
  }
}

TEST(Cli, HelpNamesTheExitStatusesAndVersionSaysWhich) {
  const test::ProgramRun help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: unwrap-cli [OPTION]... [FILE]...\n", 0), 0u) << help.out;
  for (const char* named :
       {"--quiet", "--help", "--version", "--paragraphs", "--dehyphenate",
        "The default joins every line end (LF-only texts become one line); -p keeps paragraphs.\n",
        "Exit status:", "\n  0  ", "\n  1  ", "\n  2  ", "SIGINT", "130"}) {
    EXPECT_NE(help.out.find(named), std::string::npos) << named;
  }
  const test::ProgramRun version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("unwrap-cli ", 0), 0u);
}

TEST(Cli, NamesInMessagesCannotDriveTheTerminal) {
  test::TempDir dir;
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"title\x1b]0;owned\a\x1b[2J", "title\\033]0;owned\\007\\033[2J"},
      {"a\nunwrap-cli- everything converted", "a\\nunwrap-cli- everything converted"},
      {"tab\tcsi\xc2\x9b[2J", "tab\\tcsi\\302\\233[2J"},
      {"\xcf\xf0\xe8\xe2\xe5\xf2 Привет", "\\317\\360\\350\\342\\345\\362 Привет"},
      // A right-to-left override would show "evil\u202etxt.exe" as "evilexe.txt".
      {"evil\u202etxt.exe", "evil\\342\\200\\256txt.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const test::ProgramRun o = RunCli({dir / c.name});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "unwrap-cli: " + (dir / c.shown) + ": File not found.\n");
  }
}

}  // namespace
}  // namespace unwrap
