// The window programs' options: the one table that their parser, their help, their man page
// and the hand-off's block come from.
#include "ui/start.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/manual.h"

namespace unwrap::test {
namespace {

TEST(Start, TheManPagesOptionsAreTheTablesByteForByte) {
  EXPECT_EQ(ManualOptionsOf(ReadBytes(UNWRAP_SOURCE_DIR "/docs/unwrap.1.scd")),
            WindowManualOptions());
}

// What the hand-off writes for a mode, a start reads back as that mode.
TEST(Start, TheOptionOfEachModeReadsBackAsThatMode) {
  for (const Mode mode : {Mode::kJoinEveryLine, Mode::kParagraphs, Mode::kDehyphenate}) {
    SCOPED_TRACE(static_cast<int>(mode));
    std::vector<CommandLineArgument> arguments;
    if (const std::string option = ModeOption(mode); !option.empty()) {
      arguments.push_back({.text = option});
    }
    arguments.push_back({.text = "--"});
    arguments.push_back({.text = "-p"});
    const StartRequest start = ParseStart(arguments);
    EXPECT_EQ(start.error, "");
    EXPECT_EQ(start.mode, mode);
    ASSERT_EQ(start.files.size(), 1u);
    EXPECT_EQ(start.files[0].text, "-p");
  }
  EXPECT_EQ(ModeOption(Mode::kParagraphs), "--paragraphs");
}

}  // namespace
}  // namespace unwrap::test
