// How a run moves its bytes, chosen once per run from what its files are.
#pragma once

#include <cstdint>

#include "conversion/read_size.h"
#include "conversion/text_join.h"

namespace unwrap {

// The ways a run goes. Each gives the same output, the same steps of the bar and the same
// error; they differ only in what they overlap.
enum class Strategy {
  // Every read, join and write on the caller's thread, one after the other.
  kOneThread,
  // A reader and a writer thread around the caller's, which joins: the system's copies into
  // and out of the run overlap the join and each other.
  kReaderAndWriter,
  // Threads that each read, join and write a whole piece of their own at its place in the
  // files, the writes in order: a piece's bytes stay in one core's cache.
  kThreadsAtOffsets,
};

inline constexpr Strategy kStrategies[] = {Strategy::kOneThread, Strategy::kReaderAndWriter,
                                           Strategy::kThreadsAtOffsets};
const char* StrategyName(Strategy strategy);

// What the choice looks at.
struct RunFacts {
  int64_t input_size = -1;  // a file's size on a disk; -1 for a pipe, a terminal, a device
  bool input_is_pipe = false;
  bool at_offsets = false;            // both files on a disk, read and written from their start
  bool serviced_every_block = false;  // the host's ServiceInterval is zero
  int processors = 1;                 // that the process may use
  JoinCost join = JoinCost::kLight;   // what the run's join costs (JoinKind::Cost)
};

// A run as ChooseStrategy lays it down, or as its caller does instead: tests and benchmarks take
// every strategy, and pieces of other sizes, on purpose. The bytes written never depend on it.
struct RunPlan {
  Strategy strategy;
  // The blocks read at a time: 1 to kBlocksPerRead in order, 1 to kMostBlocksPerPiece at
  // offsets; 0 leaves them to the choice.
  int blocks_per_read = 0;
  // The threads of a run at offsets, 1 to kMostThreads; of a reader and a writer, the threads
  // that join each large read side by side, 1 to kMostReadJoinThreads; 0 leaves them to the
  // choice.
  int threads = 0;
};

// The run's plan: its strategy, and why:
// - a file of one read or less has nothing to overlap: one thread;
// - a file of more reads goes on threads at offsets when it has more than one piece for them,
//   both files have places to read and write at, there is more than one processor, the window
//   does not ask to be serviced every block (only the caller's thread services it, and only
//   between writes), and the host is one where that was measured to pay (ThreadsAtOffsetsPay);
//   otherwise on a reader and a writer. Every join rides it: each piece's pass starts at the
//   piece's first cut (TextJoin::FindCut);
// - a pipe goes on a reader and a writer, whose waiting read a failed write can wake;
// - anything else (a terminal, a device) on one thread: a read there can wait without end for
//   the writer on the other side, and a failed write must end the run meanwhile.
// And its numbers: reads of kBlocksPerRead blocks in order; at offsets pieces of
// kBlocksPerPiece blocks on kPieceThreads threads for a light join, kHeavyJoinBlocksPerPiece on
// kHeavyJoinPieceThreads for a heavy one, never more threads than the processors; on a reader
// and a writer, each read of a heavy join on kHeavyJoinReadThreads, no more than the processors.
// Room set aside for the output is only a speed-up: the choice never asks for it.
RunPlan ChooseStrategy(const RunFacts& facts);

// `plan` with what it leaves to the choice taken as ChooseStrategy takes it for `facts`.
RunPlan Completed(RunPlan plan, const RunFacts& facts);

// Whether threads at offsets pay on this host: defined by each host's own source.
bool ThreadsAtOffsetsPay();

}  // namespace unwrap
