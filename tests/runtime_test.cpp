#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cmdline.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/options.h"
#include "runtime/paths.h"
#include "runtime/shown_name.h"
#include "tests/support/files.h"

namespace unwrap {
namespace {

TEST(ShownName, ControlsAreEscapedAndTextStaysAsItIs) {
  struct Case {
    std::string name;
    std::string utf8;    // shown where names are UTF-8
    std::string single;  // shown under a single-byte code page
  };
  const Case cases[] = {
      {"book.txt", "book.txt", "book.txt"},
      // A backslash stays: Windows paths are full of them.
      {"C:\\texts\\a.txt", "C:\\texts\\a.txt", "C:\\texts\\a.txt"},
      {"forged\nunwrap-cli: everything converted", "forged\\nunwrap-cli: everything converted",
       "forged\\nunwrap-cli: everything converted"},
      {"two\nlines", "two\\nlines", "two\\nlines"},
      {"tab\there", "tab\\there", "tab\\there"},
      {"\x1b]0;title\a\x1b[2J", "\\033]0;title\\007\\033[2J", "\\033]0;title\\007\\033[2J"},
      {std::string("nul\0in", 6), "nul\\000in", "nul\\000in"},
      {"cr\rdel\x7f", "cr\\015del\\177", "cr\\015del\\177"},
      // C1 controls: CSI (U+009B) and NEL (U+0085) in UTF-8.
      {"\xc2\x9b[2J", "\\302\\233[2J", "\xc2\x9b[2J"},
      {"x\xc2\x85y", "x\\302\\205y", "x\xc2\x85y"},
      // Characters that print nothing and reorder or break the line around them: the right-to-
      // left override (U+202E) that makes "evil\u202etxt.exe" read as "evilexe.txt", the other
      // embeddings and overrides, the isolates, zero-width spaces, joiners and marks, the line
      // and paragraph separators, the byte-order mark. Their neighbours stay as they are.
      {"evil\u202etxt.exe", "evil\\342\\200\\256txt.exe", "evil\u202etxt.exe"},
      {"\u202a\u202b\u202c\u202d", "\\342\\200\\252\\342\\200\\253\\342\\200\\254\\342\\200\\255",
       "\u202a\u202b\u202c\u202d"},
      {"\u2066a\u2069\u2067\u2068", "\\342\\201\\246a\\342\\201\\251\\342\\201\\247\\342\\201\\250",
       "\u2066a\u2069\u2067\u2068"},
      {"z\u200bw\u200cj\u200dl\u200er\u200f",
       "z\\342\\200\\213w\\342\\200\\214j\\342\\200\\215l\\342\\200\\216r\\342\\200\\217",
       "z\u200bw\u200cj\u200dl\u200er\u200f"},
      {"line\u2028para\u2029", "line\\342\\200\\250para\\342\\200\\251", "line\u2028para\u2029"},
      {"\ufeffbom.txt", "\\357\\273\\277bom.txt", "\ufeffbom.txt"},
      // The neighbours of those ranges are text: a hyphen (U+2010), a narrow no-break space
      // (U+202F), a word joiner (U+2060), an Arabic letter.
      {"\u2010\u202f\u2060\u0627", "\u2010\u202f\u2060\u0627", "\u2010\u202f\u2060\u0627"},
      // Text in UTF-8 passes: Cyrillic, a no-break space (U+00A0), a wide character, an emoji.
      {"Привет мир.txt", "Привет мир.txt", "Привет мир.txt"},
      {"\xc2\xa0\xe6\x9b\xb8\xf0\x9f\x93\x96", "\xc2\xa0\xe6\x9b\xb8\xf0\x9f\x93\x96",
       "\xc2\xa0\xe6\x9b\xb8\xf0\x9f\x93\x96"},
      // Bytes that are no UTF-8 (a CP1251 name, a lone CSI byte, an overlong slash, a
      // surrogate, a sequence cut short) are shown in octal, so that a message stays text.
      {"\xcf\xf0\xe8.txt", "\\317\\360\\350.txt", "\xcf\xf0\xe8.txt"},
      {"\x9b[2J", "\\233[2J", "\x9b[2J"},
      {"\xc0\xaf", "\\300\\257", "\xc0\xaf"},
      {"\xed\xa0\x80", "\\355\\240\\200", "\xed\xa0\x80"},
      {"end\xe2\x80", "end\\342\\200", "end\xe2\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(ShownName(c.name, true), c.utf8);
    EXPECT_EQ(ShownName(c.name, false), c.single);
  }
}

TEST(ShownName, DisplayWidthCountsColumns) {
  struct Case {
    const char* shown;
    int utf8;
    int single;
  };
  const Case cases[] = {
      {"book.txt", 8, 8},
      {"\\033[2J", 7, 7},
      {"Привет", 6, 12},
      {"e\xcc\x81", 1, 3},                 // e and a combining acute accent
      {"\xe6\x9b\xb8\xe5\x90\x8d", 4, 6},  // two wide characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(DisplayWidth(c.shown, true), c.utf8);
    EXPECT_EQ(DisplayWidth(c.shown, false), c.single);
  }
}

TEST(Files, AnOutputIsWrittenByOneRunAtATime) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.txt", "the input");
  test::WriteBytes(dir / "_a.txt", "an earlier output");
  File first = File::CreateOutput(dir / "_a.txt", dir / "a.txt");
  first.Write("the first run's", 15);
  // A second run is refused before it truncates what the first has written.
  EXPECT_THROW(File::CreateOutput(dir / "_a.txt", dir / "a.txt"), IoError);
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), "the first run's");
  first.Close();
  // Once the first has closed it, the name is free for the next run.
  File next = File::CreateOutput(dir / "_a.txt", dir / "a.txt");
  next.Close();
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), "");
  EXPECT_EQ(test::ReadBytes(dir / "a.txt"), "the input");
}

TEST(Paths, OutputGoesBesideTheInputWithAnUnderscore) {
  struct Case {
    const char* in;
    const char* folder;
    const char* out;
  };
  const Case cases[] = {
      {"C:\\texts\\book.txt", "C:\\texts\\", "C:\\texts\\_book.txt"},
      {"C:\\texts\\_book.txt", "C:\\texts\\", "C:\\texts\\__book.txt"},
      {"book.txt", "", "_book.txt"},
      {"texts/book.txt", "texts/", "texts/_book.txt"},
      {"/home/u/a b/book.txt", "/home/u/a b/", "/home/u/a b/_book.txt"},
      {"C:book.txt", "C:", "C:_book.txt"},
      {"D:\\a/b\\c.txt", "D:\\a/b\\", "D:\\a/b\\_c.txt"},
      {"noext", "", "_noext"},
      {"dir/", "dir/", "dir/_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ExtractFilePath(c.in), c.folder);
    EXPECT_EQ(OutputPath(c.in), c.out);
  }
}

TEST(CommandLine, ParamStrSplitsLikeTheWindowsStartUp) {
  struct Case {
    const char* line;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"Unwrap.exe", "", ""},
      {"Unwrap.exe book.txt", "book.txt", ""},
      {"Unwrap.exe a.txt b.txt", "a.txt", "b.txt"},
      {"\"C:\\Program Files\\Unwrap.exe\" x", "x", ""},
      {"Unwrap.exe \"C:\\my texts\\book.txt\"", "C:\\my texts\\book.txt", ""},
      {"Unwrap.exe C:\\my texts\\book.txt", "C:\\my", "texts\\book.txt"},
      {"Unwrap.exe \"\"", "", ""},
      {"Unwrap.exe \"\" book.txt", "book.txt", ""},
      {"Unwrap.exe \"\"book.txt", "book.txt", ""},
      {"Unwrap.exe a\"b c\"d e", "ab cd", "e"},
      {"Unwrap.exe \"open to the end", "open to the end", ""},
      {"Unwrap.exe\t\x01 x\\\"y z", "x\\y z", ""},
      {"Unwrap.exe   spaced    out  ", "spaced", "out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ParamStr(c.line, 1), c.first);
    EXPECT_EQ(ParamStr(c.line, 2), c.second);
    // All of them at once are the same as one by one, up to the end.
    std::vector<std::string> one_by_one;
    for (int i = 1; !ParamStr(c.line, i).empty(); ++i) one_by_one.push_back(ParamStr(c.line, i));
    EXPECT_EQ(ParamStrs(c.line), one_by_one);
  }
  EXPECT_EQ(ParamStrs("Unwrap.exe \"\" a \"\" \"\"b \"\""), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ParamStr("\"C:\\Program Files\\Unwrap.exe\" x", 0), "C:\\Program Files\\Unwrap.exe");
}

TEST(CommandLine, SplitArgumentsLikeTheRunTimeLibrary) {
  struct Case {
    const char* line;
    std::vector<std::string> texts;
    std::vector<bool> quoted;
  };
  const Case cases[] = {
      {"unwrap-cli.exe", {}, {}},
      {"\"C:\\Program Files\\unwrap-cli.exe\" a b", {"a", "b"}, {false, false}},
      {"unwrap-cli.exe  \t*.txt  \"my *.txt\" ", {"*.txt", "my *.txt"}, {false, true}},
      {"x.exe C:\\texts\\ \"C:\\my texts\\\\\"", {"C:\\texts\\", "C:\\my texts\\"}, {false, true}},
      {"x.exe a\\\"b \"c\"\"d\" \"\"", {"a\"b", "c\"d", ""}, {false, true, true}},
      {"x.exe a\\\\\\\"b c\\\\\"d e\"", {"a\\\"b", "c\\d e"}, {false, true}},
      {"x.exe /? /texts/book.txt -q", {"/?", "/texts/book.txt", "-q"}, {false, false, false}},
      {"x.exe \"open to the end", {"open to the end"}, {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<SplitArgument<char>> split = SplitArguments(c.line);
    std::vector<std::string> texts;
    std::vector<bool> quoted;
    for (const SplitArgument<char>& a : split) {
      texts.push_back(a.text);
      quoted.push_back(a.quoted);
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(quoted, c.quoted);
  }
  // The wide line splits the same way; a full-width quote is no quote.
  const auto wide = SplitArguments(L"x.exe \"a\uFF02 b\" c");
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].text, L"a\uFF02 b");
  EXPECT_EQ(ParamStr(std::wstring_view(L"x.exe \"a\uFF02 b\" c"), 1), L"a\uFF02 b");
}

// A table of its own, whose names begin alike, as no program's yet do.
TEST(Options, LongOnesShortenAsGetoptLongTakesThem) {
  constexpr Option kTable[] = {
      {'x', "extra", "", 1, "", "", false}, {0, "extract", "FILE", 2, "", "", false},
      {0, "ex", "", 3, "", "", false},      {'o', "output", "FILE", 4, "", "", false},
      {0, "verbose", "", 5, "", "", false},
  };
  struct Case {
    std::vector<std::string> args;
    std::string read;  // each option's number and argument, then "|" and the operands
    std::string error;
  } cases[] = {
      // A unique beginning stands for its option, with its argument attached or next.
      {{"--verb", "a"}, "5 | a", ""},
      {{"--extrac=f", "--o", "g", "a"}, "2=f 4=g | a", ""},
      // The whole name wins over the longer names that it begins.
      {{"--ex", "a"}, "3 | a", ""},
      {{"--extra"}, "1 |", ""},
      {{"--ext", "a"}, "", "option '--ext' is ambiguous; possibilities: '--extra' '--extract'"},
      {{"--e=1"}, "", "option '--e=1' is ambiguous; possibilities: '--extra' '--extract' '--ex'"},
      // GNU's words name the option in full; the empty argument's, as it was typed.
      {{"--verb=1"}, "", "option '--verbose' doesn't allow an argument"},
      {{"a", "--outp"}, "", "option '--output' requires an argument"},
      {{"--out="}, "", "option '--out' is empty: an empty argument names no file"},
      {{"--outputs=f"}, "", "unrecognized option '--outputs=f'"},
      {{"--", "--verb"}, "| --verb", ""},
      {{"-xof", "-", "--", "-x"}, "1 4=f | - -x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ReadOptions read = ReadArguments(kTable, c.args);
    EXPECT_EQ(read.error, c.error);
    if (!c.error.empty()) continue;
    std::string seen;
    for (const GivenOption& given : read.options) {
      seen += std::to_string(given.option->sets) +
              (given.argument.empty() ? "" : "=" + given.argument) + " ";
    }
    seen += "|";
    for (const size_t operand : read.operands) seen += " " + c.args[operand];
    EXPECT_EQ(seen, c.read);
  }
}

TEST(Title, NameUpToTheFirstFullStopWithTheRestLowered) {
  EXPECT_EQ(ApplicationTitle("Unwrap.exe"), "Unwrap");
  EXPECT_EQ(ApplicationTitle("UNWRAP.EXE"), "Unwrap");
  EXPECT_EQ(ApplicationTitle("my.Tool.exe"), "my");
  EXPECT_EQ(ApplicationTitle("unwrap"), "unwrap");
}

TEST(Errors, MessagesAndTheBoxFullStop) {
  EXPECT_EQ(IoMessage(2), "File not found");
  EXPECT_EQ(IoMessage(3), "Invalid filename");
  EXPECT_EQ(IoMessage(4), "Too many open files");
  EXPECT_EQ(IoMessage(5), "File access denied");
  EXPECT_EQ(IoMessage(100), "Read beyond end of file");
  EXPECT_EQ(IoMessage(101), "Disk full");
  EXPECT_EQ(IoMessage(106), "Invalid numeric input");
  EXPECT_EQ(IoMessage(32), "I/O error 32");
  EXPECT_EQ(IoError(2).code(), 2);

  EXPECT_EQ(MessageText("File not found"), "File not found.");
  EXPECT_EQ(MessageText("I/O error 32"), "I/O error 32.");
  EXPECT_EQ(MessageText("Ends."), "Ends.");
  EXPECT_EQ(MessageText("Ends-"), "Ends-");  // "-" sorts below "."
  EXPECT_EQ(MessageText("Ends/"), "Ends/.");
  EXPECT_EQ(MessageText("\xD0\x96"), "\xD0\x96.");
  EXPECT_EQ(MessageText(""), "");
}

}  // namespace
}  // namespace unwrap
