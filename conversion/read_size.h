// How much of its input a run reads at once: shared by the run and its reads and writes.
#pragma once

#include <cstddef>

namespace unwrap {

// A run reads and writes this many blocks at a time, but joins them one block at a time. Chosen
// by measurement (bench/): fewer cost more in system calls, more gain nothing and cost memory.
inline constexpr int kBlocksPerRead = 512;

// The bytes of one such read (the join's blocks are 1000 bytes).
inline constexpr size_t kReadSize = size_t{kBlocksPerRead} * 1000;

}  // namespace unwrap
