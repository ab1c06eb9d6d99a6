// How much of its input a run reads at once: shared by the run and its reads and writes.
#pragma once

namespace unwrap {

// A run reads and writes this many blocks at a time, but joins them one block at a time. Chosen
// by measurement (bench/): fewer cost more in system calls, more gain nothing and cost memory.
inline constexpr int kBlocksPerRead = 512;

}  // namespace unwrap
