#include <gtest/gtest.h>

#include "runtime/cmdline.h"
#include "runtime/errors.h"
#include "runtime/paths.h"

namespace unwrap {
namespace {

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
  }
  EXPECT_EQ(ParamStr("\"C:\\Program Files\\Unwrap.exe\" x", 0), "C:\\Program Files\\Unwrap.exe");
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

  EXPECT_EQ(ErrorBoxText("File not found"), "File not found.");
  EXPECT_EQ(ErrorBoxText("I/O error 32"), "I/O error 32.");
  EXPECT_EQ(ErrorBoxText("Ends."), "Ends.");
  EXPECT_EQ(ErrorBoxText("Ends-"), "Ends-");  // "-" sorts below "."
  EXPECT_EQ(ErrorBoxText("Ends/"), "Ends/.");
  EXPECT_EQ(ErrorBoxText("\xD0\x96"), "\xD0\x96.");
  EXPECT_EQ(ErrorBoxText(""), "");
}

}  // namespace
}  // namespace unwrap
