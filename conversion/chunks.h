// A run on files whose reads and writes can go at any place: several threads each read, join
// and write a whole piece at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/run.h"
#include "conversion/text_join.h"

namespace unwrap {

class File;

// Joins `in` into `out`, both files on a disk read and written from their start, with `join`,
// as JoinStream does, its first `size` bytes (-1: all), in pieces of `piece` bytes (a multiple
// of a block, at most kMostBlocksPerPiece blocks) on `threads` threads (1 to kMostThreads): each
// takes the next piece, reads it at its place in the input with what the join looks at before
// it and reaches past it, joins it in its own buffer and writes it once every piece before it
// is written. A piece's pass starts at its first cut (TextJoin::FindCut) and ends at the first
// cut at or past the piece's end, which the next piece starts at, reading on past what it read
// where that lies further; a piece without a cut is joined by the pass before it, which reads
// on and writes in turn until its text ends. The output, the order of its writes, the progress
// position at the end and after a failure, and the error are those of JoinStream: nothing is
// written after a failed write, a failed read is reported once every piece before it is written,
// and a read that comes back short ends the input. Only the caller's thread speaks to `host`: it
// moves the bar over each block once the block is written, and a host that asks to be serviced
// every block is serviced then. A thread that the system cannot start leaves its pieces to the
// others, or to the caller's thread.
void JoinInPieces(File& in, File& out, RunHost& host, const TextJoin& join, int64_t size,
                  size_t piece, int threads);

}  // namespace unwrap
