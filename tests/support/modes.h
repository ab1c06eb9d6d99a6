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

// `argv`, unwrap-cli or a window program and its arguments, with the option that asks for
// `mode` right after the program (none for the default).
inline std::vector<std::string> WithModeOption(std::vector<std::string> argv, Mode mode) {
  if (mode != Mode::kJoinEveryLine) {
    argv.insert(argv.begin() + 1, mode == Mode::kParagraphs ? "--paragraphs" : "--dehyphenate");
  }
  return argv;
}

}  // namespace unwrap::test

namespace unwrap {
inline void PrintTo(Mode mode, std::ostream* os) { *os << test::ModeTestName(mode); }
}  // namespace unwrap
