/*
 * Runs the built unwrap-cli as a child process and checks what its caller sees: exit status, both
 * output streams and the files left behind. Most tests lay inputs in a temporary folder of their
 * own, run the program through RunCli, or through RunProgram where they need a working directory,
 * a shell pipe or a redirected stream, then compare the results with an oracle or with literal
 * text. Statuses follow one scheme: 0 for success, 1 when a file failed, 2 for a usage error,
 * after which no file may have been made. Messages are mostly compared whole, so an extra line
 * fails a test as surely as a missing one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/options.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/manual.h"
#include "tests/support/modes.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/program.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

// Runs unwrap-cli with `args`, feeding `input` to its standard input.
test::ProgramRun RunCli(const std::vector<std::string>& args, const std::string& input = "") {
  // RunProgram gets the arguments as a list, so names with spaces, quotes or control characters
  // need no quoting here. The working directory is not set: callers pass paths under their own
  // TempDir, and tests of relative names build their ProgramOptions themselves.
  std::vector<std::string> argv = {UNWRAP_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  test::ProgramOptions options;
  options.input = input;
  return test::RunProgram(argv, options);
}

using test::kText;
using test::ManualOptionsOf;

// The names in `folder`, sorted.
std::vector<std::string> Names(const std::string& folder) {
  // A directory iterator gives the entries in no set order, so they are sorted to be comparable
  // with a literal list. The order is by bytes: "-x" comes before "_a.txt", and that before
  // "a.txt", and expected lists must be written that way.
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
  // The missing file stands in the middle, so that the file after it shows whether the run went
  // on. The "--" must be taken as the end of the options: read as a file name, it would add a
  // second line to the messages.
  const test::ProgramRun o = RunCli({dir / "a.txt", dir / "missing.txt", "--", dir / "-b.txt"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "unwrap-cli: " + (dir / "missing.txt") + ": File not found.\n");
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(kText));
  // The output's name is the input's with "_" put before its last part, whatever that starts with:
  // "-b.txt" gives "_-b.txt".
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
  // Two kinds of absence are told apart. Where the folder is there and only the last name is
  // missing, the file is not found; where a part before the last is missing, or is a file and no
  // folder, the name itself is invalid. A folder is refused with or without the slash at its end.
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
    // The output of a.txt stays from one case to the next and is written over, so the list is the
    // same in each round.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"_a.txt", "a.txt", "folder"}));
    // After "folder/" the last part of the name is empty, so an output made for it would be a file
    // "_" inside the folder, which the list above would not show.
    EXPECT_EQ(Names(dir / "folder"), std::vector<std::string>{});
  }
}

TEST(Cli, AnEmptyArgumentIsAUsageErrorAndNothingRuns) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", kText);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{""}, std::vector<std::string>{"a.txt", ""},
        std::vector<std::string>{"--", "", "a.txt"}}) {
    // The three lists hold one, two and three arguments, so the count is enough to tell which one
    // failed.
    SCOPED_TRACE(args.size());
    std::vector<std::string> argv = {UNWRAP_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ProgramOptions options;
    // "a.txt" must name a file that would convert, or its missing output would prove nothing. An
    // output made by mistake would also land in this folder, where the list of names shows it.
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
  // No argument at all and a lone "-" both mean standard input, and without -o the result goes to
  // standard output.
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
  // `head` sends bytes 1 to 700 and `tail` those from 701 on, so together they give the file once.
  // The pause lets the program read the first piece before the second is there; a program that
  // took a short read for the end would lose the rest.
  const std::string command = "(head -c 700 '" + (dir / "in") + "'; sleep 0.2; tail -c +701 '" +
                              (dir / "in") + "') | '" UNWRAP_CLI "' > '" + (dir / "out") + "'";
  // A pipeline's status is that of its last command, so this is the status of unwrap-cli and not
  // of the commands that feed it.
  ASSERT_EQ(test::RunProgram({"/bin/sh", "-c", command}).status, 0);
  EXPECT_EQ(test::ReadBytes(dir / "out"), test::ConvertOracle(kText + kText));
}

TEST(Cli, ParagraphModesForFilesAndStandardInput) {
  struct Case {
    std::vector<std::string> options;
    std::string in;
    std::string out;
  };
  // --dehyphenate works without -p and joins paragraphs all the same. In its first case "exam-"
  // and "ple" become "example", while "Ex-" before the capital of "Ample" keeps its hyphen, and
  // the line end between the two words becomes a space. Under -p alone the hyphen stays too, but
  // no space is put after it: "exam-ple".
  const Case cases[] = {
      {{"-p"}, "The quick brown\nfox.\n\nNew\npara\n", "The quick brown fox.\n\nNew para\n"},
      {{"--paragraphs"},
       "items:\r\n- one\r\n- two\r\ncontinued\r\n",
       "items:\r\n- one\r\n- two continued\r\n"},
      {{"-pq"}, "> a\n> b\nreply\nhere\n", "> a b\nreply here\n"},
      {{"-p"}, "exam-\nple\n", "exam-ple\n"},
      {{"--dehyphenate"}, "exam-\nple\nEx-\nAmple\n", "example Ex-Ample\n"},
      {{"-p", "--dehyphenate"}, "exam-\nple\n", "example\n"},
      // Long options shortened, as GNU programs take them.
      {{"--para"}, "The quick brown\nfox.\n\nNew\npara\n", "The quick brown fox.\n\nNew para\n"},
      {{"--dehy", "--q"}, "exam-\nple\n", "example\n"},
      // The default's blocks: a text shorter than one comes out as it went in.
      {{}, "The quick brown\nfox.\n", "The quick brown\nfox.\n"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + " " + testing::PrintToString(c.in));
    test::WriteBytes(dir / "a.txt", c.in);
    // Each case runs twice with the same options, over a file and through standard input, and both
    // must give the same bytes. The file's name goes last, after the options.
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
    // The widened text starts with its two-byte mark. In little-endian order that is FF FE, so the
    // `head -c 1` below sends FF alone, which does not yet tell the encoding.
    const std::string text = test::WidenedToUtf16(kText, big_endian);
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

// Real files of bytes that are not UTF-16 (a program, UTF-8 text, Latin-1 text with a few NULs)
// keep the byte rules, and UTF-16 without a byte-order mark joins in units, in every mode, from
// a file and from a pipe whose first read is one byte.
TEST(Cli, TheFirstBlockTellsBytesFromUnmarkedUtf16InAFileAndAPipe) {
  test::TempDir dir;
  std::string latin1 = test::WrappedProse(5000, 3) + "caf\xE9 cr\xE8me\r\n";
  // The NULs fall on odd and even offsets alike, so they do not look like the zero halves of
  // two-byte units. The prose must reach past offset 3001 for these writes to stay inside the
  // string.
  for (const size_t at : {17, 1234, 3001}) latin1[at] = '\0';
  const std::string prose = test::WrappedProse(5000, 9);
  // Each input comes with the encoding that the program has to find out for itself. `substr(2)`
  // cuts off the two-byte mark, so the last two can be told as UTF-16 by their contents alone.
  const test::Encoded cases[] = {
      {test::ReadBytes("/bin/ls").substr(0, 4000), Encoding::kBytes},
      {test::ReadBytes(UNWRAP_SOURCE_DIR "/README.md"), Encoding::kBytes},
      {latin1, Encoding::kBytes},
      {test::WidenedToUtf16(prose, false).substr(2), Encoding::kUtf16Le},
      {test::WidenedToUtf16(prose, true).substr(2), Encoding::kUtf16Be},
  };
  // Each input costs a pause of 0.2 seconds in its pipe, so the five of them take at least one
  // second for each mode. Keep that in mind when adding inputs.
  for (const Mode mode : test::kModes) {
    for (const auto& [input, encoding] : cases) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(input.substr(0, 4)) << ", "
                                      << test::ModeTestName(mode));
      // The oracle is told the encoding and the mode, so a wrong guess by the program cannot be
      // repeated in the expected bytes.
      const std::string expected = test::ConvertOracle(input, mode, encoding);
      test::WriteBytes(dir / "in.txt", input);
      const std::vector<std::string> args =
          test::WithModeOption({UNWRAP_CLI, dir / "in.txt"}, mode);
      ASSERT_EQ(test::RunProgram(args).status, 0);
      EXPECT_TRUE(test::SameBytes(test::ReadBytes(dir / "_in.txt"), expected));
      // The shell gets the option as text within a command, without quotes around it, so an empty
      // one would leave no empty argument behind; unwrap-cli refuses those.
      const std::string option = test::ModeOption(mode);
      const std::string command = "(head -c 1 '" + (dir / "in.txt") + "'; sleep 0.2; tail -c +2 '" +
                                  (dir / "in.txt") + "') | '" UNWRAP_CLI "' " + option + " > '" +
                                  (dir / "out") + "'";
      ASSERT_EQ(test::RunProgram({"/bin/sh", "-c", command}).status, 0);
      EXPECT_TRUE(test::SameBytes(test::ReadBytes(dir / "out"), expected));
    }
  }
}

TEST(Cli, UsageErrorsSayWhoAndWhereToLook) {
  // The last option holds an escape sequence and a line end. Printed raw, it would clear the
  // screen and start a line of its own that could pass for another message.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--no-such-option"}, std::vector<std::string>{"-x", "a.txt"},
        std::vector<std::string>{"--\x1b[2J\nforged"}}) {
    SCOPED_TRACE(args[0]);
    const test::ProgramRun o = RunCli(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("unwrap-cli: ", 0), 0u) << o.err;
    // The hint is taken with the line end before it. The first line end in the whole output must
    // then be the one at which the hint starts, which is how one search shows that the message is
    // a single line.
    const std::string last = "\nTry 'unwrap-cli --help' for more information.\n";
    // This must stop the test when it fails: with a shorter output the subtraction below would
    // wrap round and `substr` would throw.
    ASSERT_GE(o.err.size(), last.size());
    EXPECT_EQ(o.err.substr(o.err.size() - last.size()), last);
    // One line of its own before the hint, whatever the option held.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - last.size()) << o.err;
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
  }
}

TEST(Cli, UsageErrorsInTheWordsOfGnuProgramsAndNothingRuns) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A long option may be shortened but not lengthened: "--outp" is --output, while "--outputs" is
  // unknown. In a cluster the letters are read in turn, so "-qpx" fails at its third. A "-" counts
  // as a FILE, which makes two of them in the last case of several files.
  const Case cases[] = {
      {{"--x", "a.txt"}, "unrecognized option '--x'"},
      {{"a.txt", "--quiet=yes"}, "option '--quiet' doesn't allow an argument"},
      {{"--outputs=b.txt", "a.txt"}, "unrecognized option '--outputs=b.txt'"},
      // A long option shortened: GNU's words name it in full, the empty one as typed.
      {{"--quie=yes", "a.txt"}, "option '--quiet' doesn't allow an argument"},
      {{"a.txt", "--outp"}, "option '--output' requires an argument"},
      {{"--out=", "a.txt"}, "option '--out' is empty: an empty argument names no file"},
      {{"-x", "a.txt"}, "invalid option -- 'x'"},
      {{"-qpx", "a.txt"}, "invalid option -- 'x'"},
      {{"a.txt", "--output"}, "option '--output' requires an argument"},
      {{"a.txt", "-o"}, "option requires an argument -- 'o'"},
      // The option as it was typed.
      {{"-o", "", "a.txt"}, "option '-o' is empty: an empty argument names no file"},
      {{"-qo", "", "a.txt"}, "option '-o' is empty: an empty argument names no file"},
      {{"--output=", "a.txt"}, "option '--output' is empty: an empty argument names no file"},
      {{"--output", "", "a.txt"}, "option '--output' is empty: an empty argument names no file"},
      {{"-o", "out.txt", "a.txt", "b.txt"}, "--output takes one FILE, not several"},
      {{"-o", "out.txt", "-", "a.txt"}, "--output takes one FILE, not several"},
      // The first error stops the reading, as getopt's does; help after it is not reached.
      {{"-x", "--help"}, "invalid option -- 'x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Each case gets a fresh folder with two files that would convert, so an output made before
    // the error was found shows in the list of names.
    test::TempDir dir;
    test::WriteBytes(dir / "a.txt", kText);
    test::WriteBytes(dir / "b.txt", kText);
    std::vector<std::string> argv = {UNWRAP_CLI};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    test::ProgramOptions options;
    options.cwd = dir.path();
    const test::ProgramRun o = test::RunProgram(argv, options);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err,
              "unwrap-cli: " + c.message + "\nTry 'unwrap-cli --help' for more information.\n");
    // This rules out "_a.txt" and "_b.txt" as well as the "out.txt" that some cases name: the
    // arguments are read to the end before an output is made.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
  }
}

TEST(Cli, OutputNamedByTheUser) {
  test::TempDir dir;
  const std::string text = kText + kText;
  test::WriteBytes(dir / "a.txt", text);
  std::filesystem::create_directory(dir / "sub");
  // Every spelling of the option, and a name that starts with -.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-o", dir / "sub/out.txt", dir / "a.txt"},
        std::vector<std::string>{dir / "a.txt", "--output", dir / "sub/out.txt"},
        std::vector<std::string>{"--output=" + (dir / "sub/out.txt"), dir / "a.txt"},
        std::vector<std::string>{"-qo" + (dir / "sub/out.txt"), dir / "a.txt"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    // The old contents are put back before each spelling. Otherwise the output of the spelling
    // before would still be there and would pass for this one's.
    test::WriteBytes(dir / "sub/out.txt", "earlier");
    const test::ProgramRun o = RunCli(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(test::ReadBytes(dir / "sub/out.txt"), test::ConvertOracle(text));
  }
  test::ProgramOptions options;
  options.cwd = dir.path();
  // The argument after -o is its value even if it looks like an option, so "-x" is a file name
  // here. It must be relative to begin with "-", hence the working directory.
  EXPECT_EQ(test::RunProgram({UNWRAP_CLI, "-o", "-x", "a.txt"}, options).status, 0);
  EXPECT_EQ(test::ReadBytes(dir / "-x"), test::ConvertOracle(text));
  // Nothing beside the input.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"-x", "a.txt", "sub"}));
  EXPECT_EQ(test::ReadBytes(dir / "a.txt"), text);

  // "-": standard output, for a file and with the modes.
  const test::ProgramRun out = RunCli({"-o", "-", dir / "a.txt"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, test::ConvertOracle(text));
  test::WriteBytes(dir / "p.txt", "The quick brown\nfox.\n\nNew\npara\n");
  const test::ProgramRun paragraphs = RunCli({"-p", "--output=-", dir / "p.txt"});
  EXPECT_EQ(paragraphs.out, "The quick brown fox.\n\nNew para\n");
  // A failed input is reported under its own name also when the output is standard output.
  EXPECT_EQ(RunCli({"-o", "-", dir / "missing.txt"}).err,
            "unwrap-cli: " + (dir / "missing.txt") + ": File not found.\n");
  EXPECT_FALSE(test::Exists(dir / "_p.txt"));
}

TEST(Cli, StandardInputIntoAFileNamedByTheUser) {
  test::TempDir dir;
  const std::string text = kText + kText;
  test::WriteBytes(dir / "a.txt", text);
  test::WriteBytes(dir / "old.txt", "earlier");
  struct Case {
    std::vector<std::string> args;
    std::string output;
    int status;
    std::string err;
    std::string left;  // in `output` afterwards
  };
  // Standard input has no name, so messages about it say "-". The two cases that write to a.txt
  // expect the same words with and without -n: that the output is the input is reported before the
  // fact that it exists.
  const Case cases[] = {
      {{"-o", dir / "new.txt"}, dir / "new.txt", 0, "", test::ConvertOracle(text)},
      {{"--output=" + (dir / "old.txt"), "-"}, dir / "old.txt", 0, "", test::ConvertOracle(text)},
      {{"-n", "-o", dir / "a.txt"},
       dir / "a.txt",
       1,
       "unwrap-cli: -: The output file would overwrite the input file.\n",
       text},
      {{"-o", dir / "a.txt"},
       dir / "a.txt",
       1,
       "unwrap-cli: -: The output file would overwrite the input file.\n",
       text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> argv = {UNWRAP_CLI};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    test::ProgramOptions options;
    // The program gets the file already open and without its path, so it can tell that the output
    // is the same file only from the open file itself.
    options.stdin_path = dir / "a.txt";
    const test::ProgramRun o = test::RunProgram(argv, options);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(test::ReadBytes(c.output), c.left);
    EXPECT_EQ(test::ReadBytes(dir / "a.txt"), text);
  }
  // Under -n a file there stays; from a pipe.
  test::WriteBytes(dir / "old.txt", "earlier");
  // Here the input comes from RunCli and not from a file in the folder, so the refusal can only be
  // about the output, and it is the output that the message names.
  const test::ProgramRun kept = RunCli({"-n", "-o", dir / "old.txt"}, text);
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, "unwrap-cli: " + (dir / "old.txt") + ": File exists.\n");
  EXPECT_EQ(test::ReadBytes(dir / "old.txt"), "earlier");
}

TEST(Cli, AnOutputThatLeadsToTheInputIsRefusedAndTheInputStays) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", kText);
  std::filesystem::create_symlink(dir / "a.txt", dir / "link.txt");
  std::filesystem::create_hard_link(dir / "a.txt", dir / "hard.txt");
  std::filesystem::create_directory(dir / "sub");
  // Five ways to the same file: its own path, a symbolic link, a hard link, a detour through a
  // folder and a relative name. Comparing paths as text would miss four of them, and resolving
  // links would still miss the hard link, which is a full name of its own.
  for (const std::string& output : {dir / "a.txt", dir / "link.txt", dir / "hard.txt",
                                    dir / "sub/../a.txt", std::string("a.txt")}) {
    SCOPED_TRACE(output);
    test::ProgramOptions options;
    options.cwd = dir.path();
    const test::ProgramRun o = test::RunProgram({UNWRAP_CLI, "-o", output, dir / "a.txt"}, options);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "unwrap-cli: " + (dir / "a.txt") +
                         ": The output file would overwrite the input file.\n");
    EXPECT_EQ(test::ReadBytes(dir / "a.txt"), kText);
  }
  // Standard output that is the input, appended to.
  test::ProgramOptions append;
  append.stdout_path = dir / "a.txt";
  // Appending leaves the input's text in place when the file is opened; truncating would empty it
  // before the program starts. Written to, such a file would grow while it is being read, and the
  // read might not come to an end.
  append.stdout_append = true;
  const test::ProgramRun o = test::RunProgram({UNWRAP_CLI, "-o", "-", dir / "a.txt"}, append);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(test::ReadBytes(dir / "a.txt"), kText);
}

TEST(Cli, NoClobberLeavesAnOutputThatExistsAndReportsIt) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", kText);
  test::WriteBytes(dir / "b.txt", kText + kText);
  test::WriteBytes(dir / "_a.txt", "earlier");
  // The link leads to nothing. A check that follows links would find no file there, yet the name
  // is taken, so -n must refuse it and leave the link as it is.
  std::filesystem::create_symlink(dir / "nowhere", dir / "named.txt");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      // The first is left and reported, the next still runs.
      {{"-n", dir / "a.txt", dir / "b.txt"},
       1,
       "unwrap-cli: " + (dir / "_a.txt") + ": File exists.\n"},
      {{"--no-clobber", "-o", dir / "named.txt", dir / "b.txt"},
       1,
       "unwrap-cli: " + (dir / "named.txt") + ": File exists.\n"},
      // The input itself is the output that would be replaced, as without -n.
      {{"-n", "-o", dir / "a.txt", dir / "a.txt"},
       1,
       "unwrap-cli: " + (dir / "a.txt") + ": The output file would overwrite the input file.\n"},
      // Nothing there: the run goes as without -n.
      {{"-n", "-o", dir / "new.txt", dir / "b.txt"}, 0, ""},
      // Standard output is never clobbered.
      {{"-n", "-o", "-", dir / "a.txt"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const test::ProgramRun o = RunCli(c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    // These three hold after each case, also after those that succeed: the earlier output, the
    // link and the input are the same from the first run to the last.
    EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), "earlier");
    EXPECT_EQ(std::filesystem::read_symlink(dir / "named.txt"), dir / "nowhere");
    EXPECT_EQ(test::ReadBytes(dir / "a.txt"), kText);
  }
  // "_b.txt" comes from the first case, where b.txt follows the refused a.txt, and "new.txt" from
  // the case in which nothing stood in the way.
  EXPECT_EQ(test::ReadBytes(dir / "_b.txt"), test::ConvertOracle(kText + kText));
  EXPECT_EQ(test::ReadBytes(dir / "new.txt"), test::ConvertOracle(kText + kText));
}

// Its lines as they come, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // A last line without a line end counts as well, since the end of the text stands in for it:
  // "a\nb" gives "a" and "b". A line end at the very end starts no further line, so "a\n" gives
  // only "a". Empty lines between others are kept, and an empty text gives none.
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TEST(Cli, VersionAsGnuProgramsSayIt) {
  const test::ProgramRun version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  const std::string license = test::ReadBytes(UNWRAP_SOURCE_DIR "/LICENSE");
  ASSERT_EQ(license.rfind("MIT License\n\nCopyright (c) ", 0), 0u);
  std::string copyright = Lines(license)[2];
  copyright.replace(copyright.find("(c)"), 3, "(C)");
  EXPECT_EQ(Lines(version.out),
            (std::vector<std::string>{"unwrap-cli (Unwrap) " UNWRAP_VERSION, copyright,
                                      "License MIT: <https://opensource.org/licenses/MIT>.",
                                      "This is free software: you are free to change and "
                                      "redistribute it.",
                                      "There is NO WARRANTY, to the extent permitted by law."}));
}

TEST(Cli, HelpFitsEightyColumnsAndAgreesWithTheManPage) {
  // The width is measured in bytes, so a character outside ASCII would count for more than the
  // column it takes; the check can be too strict but not too lax.
  const test::ProgramRun help = RunCli({"--help"});
  ASSERT_EQ(help.status, 0);
  // Short of the last column, which wraps on some terminals.
  for (const std::string& line : Lines(help.out)) EXPECT_LE(line.size(), 79u) << line;
  // The help's lines and the man page's OPTIONS come from the one table, byte for byte.
  EXPECT_NE(help.out.find("\n\n" + CliOptionsHelp()), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\n  -o, --output=FILE  write the result to FILE instead"),
            std::string::npos);
  // The manual's part is compared with what the program's own table gives, so an option that is
  // added or reworded in the table fails here until the page is brought in line.
  EXPECT_EQ(ManualOptionsOf(test::ReadBytes(UNWRAP_SOURCE_DIR "/docs/unwrap-cli.1.scd")),
            CliManualOptions());
  // Both man pages carry the project's one version.
  for (const char* name : {"/docs/unwrap-cli.1.scd", "/docs/unwrap.1.scd"}) {
    // The title with the version is expected on the page's first line, so nothing may be put above
    // it.
    const std::string title = Lines(test::ReadBytes(std::string(UNWRAP_SOURCE_DIR) + name))[0];
    EXPECT_NE(title.find("\"unwrap " UNWRAP_VERSION "\""), std::string::npos) << title;
  }
}

TEST(Cli, HelpNamesTheExitStatusesAndVersionSaysWhich) {
  const test::ProgramRun help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: unwrap-cli [OPTION]... [FILE]...\n", 0), 0u) << help.out;
  // The statuses are looked for with the line end and two spaces before them, so a digit somewhere
  // in the text does not count as an entry.
  for (const char* named :
       {"--quiet", "--help", "--version", "--paragraphs", "--dehyphenate",
        "The default joins every line end (LF-only texts become one line);\n-p keeps paragraphs.\n",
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
  // None of these files is made, so each run ends in a message that holds the name. Bytes that
  // could steer a terminal come out as octal escapes: ESC is \033, and the two bytes C2 9B, a
  // control character in UTF-8, are \302\233. Tab and line end get their short forms. Bytes that
  // are not UTF-8 are escaped one by one, while the readable Cyrillic after them stays as it is.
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
    // Only the last part of the path is expected in escaped form, so the temporary folder's own
    // path must hold nothing that needs escaping.
    EXPECT_EQ(o.err, "unwrap-cli: " + (dir / c.shown) + ": File not found.\n");
  }
}

}  // namespace
}  // namespace unwrap
