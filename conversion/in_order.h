// A run that reads and writes its files in order: on the caller's thread alone, or with a
// reader and a writer beside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/run.h"
#include "conversion/text_join.h"

namespace unwrap {

class File;

// The block loop of the strategies that read and write in order, with the join that `kind`
// makes: on the caller's thread alone, or (`overlap`) with a reader and a writer beside it, the
// first `size` bytes of `in` (-1: all that come) in reads of `want` bytes. The first read, whole
// unless the input is shorter, tells the encoding. Each read is fed to the join a block of the
// input at a time, so that the bar moves, the window is serviced and a failed write finds its
// block at the input's block edges whatever the reads meet. With `join_threads` above 1, a heavy
// join takes a large read's part from its first cut past the middle on a thread of its own.
void JoinInOrder(File& in, File& out, RunHost& host, const JoinKind& kind, int64_t size,
                 size_t want, bool overlap, int join_threads);

}  // namespace unwrap
