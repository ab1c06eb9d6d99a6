#include "conversion/mode.h"

#include "conversion/join.h"

namespace unwrap {

BlockPass BlockPassOf(Mode mode) {
  switch (mode) {
    case Mode::kJoinEveryLine: return &JoinBlock;
  }
  return &JoinBlock;
}

}  // namespace unwrap
