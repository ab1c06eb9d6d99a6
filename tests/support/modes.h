// The modes of a run, as the tables that go over every one name them.
#pragma once

#include <ostream>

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

}  // namespace unwrap::test

namespace unwrap {
inline void PrintTo(Mode mode, std::ostream* os) { *os << test::ModeTestName(mode); }
}  // namespace unwrap
