#include "conversion/run.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "conversion/chunks.h"
#include "conversion/join.h"
#include "conversion/paragraphs.h"
#include "conversion/pipeline.h"
#include "conversion/servicing.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/processors.h"

namespace unwrap {
namespace {

// The join of a run's reads as its mode says: each full block on its own, or one pass over the
// whole input that hands its state on from block to block.
class ReadJoin {
 public:
  ReadJoin(Mode mode, Encoding encoding) {
    if (PiecesOf(mode) == Pieces::kIndependentBlocks) {
      block_ = BlockPassOf(mode, encoding);
    } else {
      pass_ = MakeParagraphPass(encoding, mode == Mode::kDehyphenate);
    }
  }

  // The full block at `in` into `out`. The blocks of a read join to no more than the read's
  // bytes and ParagraphPass::kSlack.
  size_t Block(const unsigned char* in, unsigned char* out) {
    if (pass_ == nullptr) return static_cast<size_t>(block_(in, out));
    return pass_->Feed(in, kBlockSize, out);
  }

  // The `n` bytes after the last full block of a read: copied as they are, or joined; where
  // the input ends with them (`last`), also what the pass held back.
  size_t Rest(const unsigned char* in, size_t n, unsigned char* out, bool last) {
    if (pass_ == nullptr) {
      std::memcpy(out, in, n);
      return n;
    }
    const size_t joined = pass_->Feed(in, n, out);
    return last ? joined + pass_->Finish(out + joined) : joined;
  }

  // Whether the end of the input may still have bytes to write.
  bool HoldsBack() const { return pass_ != nullptr; }
  // Whether only whole blocks may be joined: the bytes after a read's last full block then wait
  // for the next read, unless the input ends with them.
  bool JoinsWholeBlocks() const { return pass_ == nullptr; }

 private:
  BlockPass block_ = nullptr;
  std::unique_ptr<ParagraphPass> pass_;
};

// The block loop of the strategies that read and write in order: on the caller's thread alone,
// or (`overlap`) with a reader and a writer beside it. The first read, whole unless the input
// is shorter, tells the encoding.
void JoinInOrder(File& in, File& out, RunHost& host, Mode mode, int64_t size, size_t want,
                 bool overlap) {
  Pipeline pipeline(in, out, size, want, kBlockSize, overlap, overlap && in.IsPipe());
  Servicing servicing(host);
  int64_t written = 0;
  std::unique_ptr<ReadJoin> join;
  // The start of a block that a pipe's early read ended with, until a later read completes it.
  unsigned char carry[kBlockSize];
  size_t carried = 0;
  try {
    bool last;
    do {
      servicing.BeforeRead();
      size_t got;
      const unsigned char* const input = pipeline.NextInput(got, last);
      if (got == 0 && carried == 0 && !(join && join->HoldsBack())) break;
      if (!join) join = std::make_unique<ReadJoin>(mode, EncodingOf(input, got));
      Batch& batch = pipeline.NextBatch();
      unsigned char* const joined = batch.bytes.get();
      size_t n = 0;
      size_t blocks = 0;
      batch.first_block_at = -1;
      auto join_block = [&](const unsigned char* block) {
        if (blocks > 0) servicing.BeforeNextBlock();
        host.SetProgressPosition(host.ProgressPosition() + kBlockSize);
        n += join->Block(block, joined + n);
        if (blocks == 0) batch.first_block_at = host.ProgressPosition();
        batch.ends[blocks++] = n;
      };
      size_t at = 0;
      if (carried > 0) {
        at = std::min(got, kBlockSize - carried);
        std::memcpy(carry + carried, input, at);
        carried += at;
        if (carried == kBlockSize) {
          join_block(carry);
          carried = 0;
        }
      }
      for (; got - at >= kBlockSize; at += kBlockSize) join_block(input + at);
      // The per-block rhythm also serviced the window before the read that found the end.
      if (last && blocks > 0) servicing.BeforeNextBlock();
      if (!last && join->JoinsWholeBlocks()) {
        std::memcpy(carry + carried, input + at, got - at);
        carried += got - at;
      } else {
        if (carried > 0) n += join->Rest(carry, carried, joined + n, false);
        n += join->Rest(input + at, got - at, joined + n, last);
        carried = 0;
      }
      pipeline.ReleaseInput();
      batch.size = n;
      batch.blocks = blocks;
      batch.written_before = written;
      pipeline.QueueWrite(last);
      written += static_cast<int64_t>(n);
    } while (!last);
    pipeline.Drain();
  } catch (const IoError&) {
    const Batch* const failed = pipeline.failed_write();
    if (failed != nullptr && failed->first_block_at >= 0)
      host.SetProgressPosition(BarAfterFailedWrite(out, *failed));
    throw;
  }
}

// Moves the bytes of a run as `plan` says, the first `size` bytes of `in` (-1: all that come).
void Carry(File& in, File& out, RunHost& host, Mode mode, const RunPlan& plan, int64_t size) {
  // The blocks of each read, the strategy's own unless the plan says.
  auto blocks = [&](int own, int most) {
    return static_cast<size_t>(plan.blocks_per_read > 0 ? std::min(plan.blocks_per_read, most)
                                                        : own) *
           static_cast<size_t>(kBlockSize);
  };
  switch (plan.strategy) {
    case Strategy::kOneThread:
      return JoinInOrder(in, out, host, mode, size, blocks(kBlocksPerRead, kBlocksPerRead), false);
    case Strategy::kReaderAndWriter:
      return JoinInOrder(in, out, host, mode, size, blocks(kBlocksPerRead, kBlocksPerRead), true);
    case Strategy::kThreadsAtOffsets: {
      // The threads read their pieces side by side, so the encoding is looked up first.
      unsigned char first[2];
      const size_t got = in.ReadAt(
          first, size >= 0 ? std::min(sizeof first, static_cast<size_t>(size)) : sizeof first, 0);
      const int own =
          PiecesOf(mode) == Pieces::kCarriedState ? kParagraphBlocksPerPiece : kBlocksPerPiece;
      return JoinInPieces(in, out, host, mode, size, EncodingOf(first, got),
                          blocks(own, kMostBlocksPerPiece),
                          plan.threads > 0 ? plan.threads : PieceThreads(mode));
    }
  }
}

// Gives back, when the run ends, the room set aside for an output that joined to less.
class Reservation {
 public:
  Reservation(File& out, int64_t bytes) : out_(out) { out_.Reserve(bytes); }
  ~Reservation() { out_.ReleaseReserve(); }
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;

 private:
  File& out_;
};

// A run from the files' start: `plan` says how, or, when empty, ChooseStrategy.
void RunFiles(const std::string& s, const OutputChoice& choice, RunHost& host, Mode mode,
              std::optional<RunPlan> plan) {
  host.SetInitialDir(ExtractFilePath(s));
  const std::string output = choice.path.empty() ? OutputPath(s) : choice.path;
  File out = File::CreateOutput(output, s,
                                choice.keep ? File::Existing::kKept : File::Existing::kReplaced);
  host.OutputOpened(output, out.NamedByItsPath());
  File in = File::OpenInput(s);
  // The path check in CreateOutput can be raced; the open files cannot.
  if (in.SameFileAs(out)) throw IoError(kOutputIsInput);
  const int64_t size = in.SizeWhenOpened();
  host.SetProgressMax(size);
  host.SetProgressPosition(0);
  if (!plan) plan = RunPlan{ChooseStrategy(FactsOf(in, out, host, true))};
  {
    // The output is never longer than the input. Setting its room aside up front spares the
    // file system finding room write by write; an output of one write gains nothing by it.
    std::optional<Reservation> reservation;
    if (size > static_cast<int64_t>(kReadSize)) reservation.emplace(out, size);
    // The input as it stood at the start: bytes appended meanwhile are not this run's. A file
    // that says it is empty may be one of the system's (/proc), whose size says nothing.
    Carry(in, out, host, mode, *plan, size > 0 ? size : -1);
  }
  in.Close();
  host.CloseOutput(out);
  host.SetProgressPosition(0);
}

}  // namespace

void RunHost::CloseOutput(File& out) { out.Close(); }

RunFacts FactsOf(File& in, File& out, const RunHost& host, bool at_offsets) {
  RunFacts facts;
  if (in.IsRegularFile()) {
    try {
      facts.input_size = in.SizeWhenOpened();
    } catch (const IoError&) {
      // A size that cannot be known is no size: the run reads until the end comes.
    }
  }
  facts.input_is_pipe = in.IsPipe();
  facts.at_offsets = at_offsets && in.AtOffsets() && out.AtOffsets();
  facts.serviced_every_block = host.ServiceInterval().count() <= 0;
  facts.processors = UsableProcessors();
  return facts;
}

void JoinStream(File& in, File& out, RunHost& host, Mode mode) {
  JoinStream(in, out, host, mode, RunPlan{ChooseStrategy(FactsOf(in, out, host, false))});
}

void JoinStream(File& in, File& out, RunHost& host, Mode mode, const RunPlan& plan) {
  Carry(in, out, host, mode, plan, -1);
}

void work(const std::string& s, RunHost& host, Mode mode) { RunFiles(s, {}, host, mode, {}); }

void work(const std::string& s, const OutputChoice& output, RunHost& host, Mode mode) {
  RunFiles(s, output, host, mode, {});
}

void work(const std::string& s, RunHost& host, Mode mode, const RunPlan& plan) {
  RunFiles(s, {}, host, mode, plan);
}

}  // namespace unwrap
