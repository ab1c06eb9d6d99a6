// The line-joining pass over one full block of input bytes.
#pragma once

#include <cstddef>
#include <vector>

namespace unwrap {

// The pass works on blocks of this many bytes; only a full block is joined.
inline constexpr int kBlockSize = 1000;

// Joins the lines of exactly kBlockSize bytes at `in` into `out` (room for kBlockSize bytes)
// and returns how many bytes it wrote (0 to kBlockSize). `out` may also lie at or below `in`
// inside the same bytes: the join then runs in place. No state survives the call. Runs the
// widest path of JoinPaths(), chosen on the first call.
int JoinBlock(const unsigned char* in, unsigned char* out);

// The same pass one byte at a time, exactly as the rule reads: the reference that every faster
// path must match byte for byte. It only ever writes below out + kBlockSize.
int JoinBlockScalar(const unsigned char* in, unsigned char* out);

// One way of running the pass; all of them give the same bytes and count.
struct JoinPath {
  const char* name;
  int (*join)(const unsigned char* in, unsigned char* out);
};

// The paths this processor can run, the per-byte one first and the widest last.
std::vector<JoinPath> JoinPaths();

}  // namespace unwrap
