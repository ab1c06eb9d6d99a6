/*
 * Builds argument arrays as main receives them and checks that CommandLineArguments leaves out the
 * program's name and empty arguments, while repeats and dashes stay.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cmdline.h"

namespace unwrap {
namespace {

TEST(CommandLine, CommandLineArgumentsSkipEmptyOnesAndKeepTheRestInOrder) {
  struct Case {
    std::vector<std::string> args;  // after the program's name
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {{}, {}},
      {{"", "a b.txt", "c.txt"}, {"a b.txt", "c.txt"}},
      {{""}, {}},
      {{"--", "--help", ""}, {"--", "--help"}},
      {{"a.txt", "", "a.txt"}, {"a.txt", "a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    std::string program = "unwrap";
    std::vector<char*> argv = {program.data()};
    // These pointers lead into the strings of args, which must therefore stay unchanged until the
    // call.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<CommandLineArgument> expected;
    for (const std::string& k : c.kept) expected.push_back({.text = k});
    // The closing null is not counted: three arguments make five pointers and a count of 4.
    EXPECT_EQ(CommandLineArguments(static_cast<int>(argv.size()) - 1, argv.data()), expected);
  }
}

}  // namespace
}  // namespace unwrap
