// The line-joining pass over one full block of UTF-16 text: kBlockSize bytes, kBlockUnits
// 16-bit code units, in the byte order of the input.
//
// The rule is the byte rule with code units for bytes: CR, LF, space and the sentence marks are
// units, the sentence-end test covers unit positions 1 to 497 (the block's length less 3), and
// every unit that stays keeps its two bytes as they were. A byte-order mark is the first unit of
// the first block, copied like any other.
#pragma once

#include <vector>

#include "conversion/join.h"

namespace unwrap {

inline constexpr int kBlockUnits = kBlockSize / 2;

// As JoinBlock, on the units of a block in little-endian (Le) or big-endian (Be) order: the
// bytes written (an even count, 0 to kBlockSize), in place too, no state kept between calls.
// Each runs the widest path of UnitJoinPaths(), chosen on the first call.
int JoinUnitsLe(const unsigned char* in, unsigned char* out);
int JoinUnitsBe(const unsigned char* in, unsigned char* out);

// The same pass one unit at a time, exactly as the rule reads: the reference for the others.
int JoinUnitsScalarLe(const unsigned char* in, unsigned char* out);
int JoinUnitsScalarBe(const unsigned char* in, unsigned char* out);

// The paths this processor can run for one byte order, the per-unit one first.
std::vector<JoinPath> UnitJoinPaths(bool big_endian);

}  // namespace unwrap
