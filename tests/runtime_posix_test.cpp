#include <gtest/gtest.h>

#include "runtime/cmdline.h"

namespace unwrap {
namespace {

TEST(CommandLine, FirstArgumentSkipsEmptyOnes) {
  char prog[] = "unwrap", empty[] = "", file[] = "a b.txt", other[] = "c.txt";
  char* none[] = {prog, nullptr};
  char* args[] = {prog, empty, file, other, nullptr};
  EXPECT_EQ(FirstArgument(1, none), "");
  EXPECT_EQ(FirstArgument(4, args), "a b.txt");
  EXPECT_EQ(FirstArgument(2, args), "");
}

}  // namespace
}  // namespace unwrap
