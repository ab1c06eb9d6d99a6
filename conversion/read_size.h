// How much of its input a run reads at once: shared by the run and its reads and writes.
#pragma once

#include <cstddef>

namespace unwrap {

// A run reads and writes this many blocks at a time, but joins them one block at a time. Chosen
// by measurement (bench/): fewer cost more in system calls, more gain nothing and cost memory.
inline constexpr int kBlocksPerRead = 512;

// The bytes of one such read (the join's blocks are 1000 bytes).
inline constexpr size_t kReadSize = size_t{kBlocksPerRead} * 1000;

// The pieces of a run on threads at offsets, and how many threads take them, chosen by
// measurement (bench/ BM_Pieces, bench/README.md): two threads on pieces of 2 MB wrote 1 GiB in
// the time of four on 512 KB at a third of the processor time; more threads only wait longer
// for their turn to write.
inline constexpr int kBlocksPerPiece = 2048;
inline constexpr int kPieceThreads = 2;
inline constexpr int kMostBlocksPerPiece = 4096;
inline constexpr int kMostThreads = 4;
inline constexpr size_t kPieceSize = size_t{kBlocksPerPiece} * 1000;
// The same for the paragraph pass, which joins at a third of the block join's speed: four
// threads on pieces of 1 MB wrote 256 MiB in 0.63 of cat's time, three in 0.75, two on 2 MB
// pieces in 0.96, at 4 MiB more memory than a run of 1 KiB (bench/README.md).
inline constexpr int kParagraphBlocksPerPiece = 1000;
inline constexpr int kParagraphPieceThreads = 4;

}  // namespace unwrap
