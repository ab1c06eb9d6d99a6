// A run on a file whose reads and writes can go at any place: several threads each read,
// join and write a whole read at a time.
#pragma once

#include "conversion/run.h"

namespace unwrap {

class File;

// How many threads a chunked run uses on this machine; below two, a run gains nothing by it.
int ChunkWorkers();

// Joins `in` into `out`, both files on a disk read and written from their start, with `join`
// for each block, as JoinStream does in reads of `want` bytes, but on up to ChunkWorkers()
// threads: each takes the next read, reads it at its place in the input, joins it in its own
// buffer and writes it once every read before it is written. The output, the order of its
// writes, the progress position at the end and after a failure, and the error are those of
// JoinStream: nothing is written after a failed write, a failed read is reported once every
// read before it is written, and a read that comes back short ends the input. Only the caller's
// thread speaks to `host`: it moves the bar over each block once the block is written, and a
// host that asks to be serviced every block is serviced then.
void JoinInChunks(File& in, File& out, RunHost& host, BlockPass join, size_t want);

}  // namespace unwrap
