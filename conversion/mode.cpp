#include "conversion/mode.h"

#include "conversion/join.h"
#include "conversion/join_units.h"

namespace unwrap {

BlockPass BlockPassOf(Mode mode, Encoding encoding) {
  switch (mode) {
    case Mode::kJoinEveryLine: break;
    // Modes of carried state have no block pass; the default's stands in.
    case Mode::kParagraphs:
    case Mode::kDehyphenate: break;
  }
  switch (encoding) {
    case Encoding::kUtf16Le: return &JoinUnitsLe;
    case Encoding::kUtf16Be: return &JoinUnitsBe;
    case Encoding::kBytes: break;
  }
  return &JoinBlock;
}

}  // namespace unwrap
