// Processors without a vector path of their own run the pass one byte at a time.
#include "conversion/join.h"

namespace unwrap {

std::vector<JoinPath> JoinPaths() { return {{"scalar", JoinBlockScalar}}; }

}  // namespace unwrap
