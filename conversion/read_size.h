// How much of its input a run reads at once: shared by the run and its reads and writes.
#pragma once

#include <cstddef>

namespace unwrap {

// A run reads and writes this many blocks at a time, but joins them one block at a time. Chosen
// by measurement (bench/README.md): fewer cost more in system calls, more gain nothing and cost
// memory.
inline constexpr int kBlocksPerRead = 512;

// The bytes of one such read (the join's blocks are 1000 bytes).
inline constexpr size_t kReadSize = size_t{kBlocksPerRead} * 1000;

// The pieces of a run on threads at offsets, and how many threads take them, chosen by
// measurement (bench/ BM_Pieces, bench/README.md): for the block rule, whose join is faster
// than the writes, two threads on pieces of 2 MB; more threads only wait longer for their turn
// to write.
inline constexpr int kBlocksPerPiece = 2048;
inline constexpr int kPieceThreads = 2;
inline constexpr int kMostBlocksPerPiece = 4096;
inline constexpr int kMostThreads = 4;
inline constexpr size_t kPieceSize = size_t{kBlocksPerPiece} * 1000;
// The same for a heavy join (JoinCost::kHeavy, the paragraph pass at a third of the block
// rule's speed), which more threads share: four on pieces of 1 MB.
inline constexpr int kHeavyJoinBlocksPerPiece = 1000;
inline constexpr int kHeavyJoinPieceThreads = 4;
// A heavy join in order (a pipe) splits each large read at cuts into parts joined side by side,
// each on a thread of its own: the paragraph pass alone is slower than a pipe.
inline constexpr int kHeavyJoinReadThreads = 3;
inline constexpr int kMostReadJoinThreads = 4;

}  // namespace unwrap
