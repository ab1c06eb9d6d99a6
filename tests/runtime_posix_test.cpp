#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cmdline.h"

namespace unwrap {
namespace {

TEST(CommandLine, FirstArgumentSkipsEmptyOnesAndAFirstMarker) {
  struct Case {
    std::vector<std::string> args;  // after the program's name
    std::string first;
  };
  const Case cases[] = {
      {{}, ""},
      {{"", "a b.txt", "c.txt"}, "a b.txt"},
      {{""}, ""},
      {{"--", "--help"}, "--help"},
      {{"", "--", "", "-x.txt"}, "-x.txt"},
      {{"--", "--"}, "--"},
      {{"--"}, ""},
      {{"a.txt", "--"}, "a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    std::string program = "unwrap";
    std::vector<char*> argv = {program.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(FirstArgument(static_cast<int>(argv.size()) - 1, argv.data()), c.first);
  }
}

}  // namespace
}  // namespace unwrap
