/*
 * Maps a run's facts to a strategy without touching the files, and strategies to printable names.
 */
#include "conversion/strategy.h"

namespace unwrap {

const char* StrategyName(Strategy strategy) {
  switch (strategy) {
    case Strategy::kOneThread: return "OneThread";
    case Strategy::kReaderAndWriter: return "ReaderAndWriter";
    case Strategy::kThreadsAtOffsets: return "ThreadsAtOffsets";
  }
  return "?";
}

Strategy ChooseStrategy(const RunFacts& facts) {
  // Signed on purpose: against a 64-bit size_t, an unknown size of -1 would convert to a huge
  // value and pass.
  if (facts.input_size > static_cast<int64_t>(kReadSize)) {
    // Exactly 2048000 bytes, one piece, still goes to a reader and a writer.
    const bool threads = facts.input_size > static_cast<int64_t>(kPieceSize) && facts.at_offsets &&
                         facts.processors > 1 && !facts.serviced_every_block;
    return threads ? Strategy::kThreadsAtOffsets : Strategy::kReaderAndWriter;
  }
  if (facts.input_size < 0 && facts.input_is_pipe) return Strategy::kReaderAndWriter;
  return Strategy::kOneThread;
}

}  // namespace unwrap
