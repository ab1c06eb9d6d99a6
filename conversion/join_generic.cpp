// Processors without a vector path of their own run the pass one byte at a time.
#include "conversion/join.h"
#include "conversion/join_units.h"

namespace unwrap {

std::vector<JoinPath> JoinPaths() { return {{"scalar", JoinBlockScalar}}; }

std::vector<JoinPath> UnitJoinPaths(bool big_endian) {
  return {{"scalar", big_endian ? JoinUnitsScalarBe : JoinUnitsScalarLe}};
}

}  // namespace unwrap
