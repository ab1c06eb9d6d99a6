/*
 * Turns the facts of a run into a plan in two steps: one picks the strategy, the other the block
 * and thread counts that go with it. A caller that brings its own strategy takes only the second
 * step, through Completed, so both ways share the same defaults. No state is kept between calls.
 */
#include "conversion/strategy.h"

#include <algorithm>

namespace unwrap {

const char* StrategyName(Strategy strategy) {
  switch (strategy) {
    case Strategy::kOneThread: return "OneThread";
    case Strategy::kReaderAndWriter: return "ReaderAndWriter";
    case Strategy::kThreadsAtOffsets: return "ThreadsAtOffsets";
  }
  return "?";
}

namespace {

// The reads or pieces of `strategy` for `facts`, and its threads.
RunPlan NumbersOf(Strategy strategy, const RunFacts& facts) {
  const bool heavy = facts.join == JoinCost::kHeavy;
  if (strategy == Strategy::kReaderAndWriter) {
    // The lower bound of 1 holds even where the processor count comes as 0.
    return {strategy, kBlocksPerRead,
            heavy ? std::clamp(facts.processors, 1, kHeavyJoinReadThreads) : 1};
  }
  if (strategy != Strategy::kThreadsAtOffsets) return {strategy, kBlocksPerRead, 1};
  const int threads = heavy ? kHeavyJoinPieceThreads : kPieceThreads;
  return {strategy, heavy ? kHeavyJoinBlocksPerPiece : kBlocksPerPiece,
          std::max(1, std::min(facts.processors, threads))};
}

Strategy StrategyOf(const RunFacts& facts) {
  // An unknown size, -1, fails this signed comparison and goes on to the pipe test.
  if (facts.input_size > static_cast<int64_t>(kReadSize)) {
    const bool threads = facts.input_size > static_cast<int64_t>(kPieceSize) && facts.at_offsets &&
                         facts.processors > 1 && !facts.serviced_every_block &&
                         ThreadsAtOffsetsPay();
    return threads ? Strategy::kThreadsAtOffsets : Strategy::kReaderAndWriter;
  }
  if (facts.input_size < 0 && facts.input_is_pipe) return Strategy::kReaderAndWriter;
  return Strategy::kOneThread;
}

}  // namespace

RunPlan ChooseStrategy(const RunFacts& facts) { return NumbersOf(StrategyOf(facts), facts); }

RunPlan Completed(RunPlan plan, const RunFacts& facts) {
  const RunPlan own = NumbersOf(plan.strategy, facts);
  const int most =
      plan.strategy == Strategy::kThreadsAtOffsets ? kMostBlocksPerPiece : kBlocksPerRead;
  plan.blocks_per_read =
      plan.blocks_per_read > 0 ? std::min(plan.blocks_per_read, most) : own.blocks_per_read;
  // Only a count of zero or less is replaced: one above the processors stays as asked.
  if (plan.threads <= 0) plan.threads = own.threads;
  return plan;
}

}  // namespace unwrap
