// The modes of a run, as the tables that go over every one name them and as the programs' own
// options ask for them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "conversion/mode.h"

namespace unwrap::test {

inline constexpr Mode kModes[] = {Mode::kJoinEveryLine, Mode::kParagraphs, Mode::kDehyphenate};

// A name for `mode` that a test's name may hold.
inline const char* ModeTestName(Mode mode) {
  switch (mode) {
    case Mode::kJoinEveryLine: return "Blocks";
    case Mode::kParagraphs: return "Paragraphs";
    case Mode::kDehyphenate: return "Dehyphenate";
  }
  return "?";
}

// The option of unwrap-cli and of the window programs that asks for `mode`; "" for the default.
inline std::string ModeOption(Mode mode) {
  switch (mode) {
    case Mode::kJoinEveryLine: break;
    case Mode::kParagraphs: return "--paragraphs";
    case Mode::kDehyphenate: return "--dehyphenate";
  }
  return "";
}

// `argv`, unwrap-cli or a window program and its arguments, with that option right after the
// program.
inline std::vector<std::string> WithModeOption(std::vector<std::string> argv, Mode mode) {
  if (mode != Mode::kJoinEveryLine) argv.insert(argv.begin() + 1, ModeOption(mode));
  return argv;
}

}  // namespace unwrap::test

namespace unwrap {
inline void PrintTo(Mode mode, std::ostream* os) { *os << test::ModeTestName(mode); }
}  // namespace unwrap
