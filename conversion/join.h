// The line-joining pass over one full block of input bytes.
#pragma once

#include <cstddef>

namespace unwrap {

// Every read of the run asks for this many bytes; only a full block is joined.
inline constexpr int kBlockSize = 1000;
// Both buffers of a run are one byte longer than a block.
inline constexpr int kBufferSize = kBlockSize + 1;

// Joins the lines of exactly kBlockSize bytes at `in` into `out` (room for kBlockSize bytes)
// and returns how many bytes it wrote (0 to kBlockSize). No state survives the call.
int JoinBlock(const unsigned char* in, unsigned char* out);

}  // namespace unwrap
