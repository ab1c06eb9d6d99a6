#include "conversion/in_order.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "conversion/encoding.h"
#include "conversion/join.h"
#include "conversion/pipeline.h"
#include "conversion/profile.h"
#include "conversion/servicing.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/monitor.h"

namespace unwrap {

// The first input holds the bytes that tell the encoding: a read of a pipe ends no sooner than
// a block in.
static_assert(kEncodingWindow <= kBlockSize);

namespace {

// Feeds the `n` bytes at `in`, which lie at `at` in the input, to `pass` into `out` from
// `written` on, and notes where the joined bytes stood at the end of each block that ends
// among them, the blocks counted on from `blocks`; `before_block` runs before each such block.
template <class BeforeBlock>
void FeedBlocks(JoinPass& pass, const unsigned char* in, size_t n, int64_t at, unsigned char* out,
                size_t& written, size_t* ends, size_t& blocks, BeforeBlock before_block) {
  while (n > 0) {
    const int64_t block_end = (at / kBlockSize + 1) * kBlockSize;
    const size_t take = std::min(n, static_cast<size_t>(block_end - at));
    const bool whole = at + static_cast<int64_t>(take) == block_end;
    if (whole) before_block(blocks);
    written += pass.Feed(in, take, out + written);
    in += take;
    n -= take;
    at += static_cast<int64_t>(take);
    if (whole) ends[blocks++] = written;
  }
}

// A thread of the run's that joins a later part of a read, from a cut on, with a pass of its
// own, while the run's own thread joins the part before the first cut: the paragraph pass is
// slower than a pipe, and a read's parts side by side take a fraction of the time.
class LaterPart {
 public:
  explicit LaterPart(size_t most_blocks) : ends_(most_blocks) {}
  ~LaterPart() {
    {
      const std::lock_guard lock(monitor_);
      stopping_ = true;
    }
    monitor_.NotifyAll();
    if (thread_.joinable()) thread_.join();
  }
  LaterPart(const LaterPart&) = delete;
  LaterPart& operator=(const LaterPart&) = delete;

  // Starts joining the `n` bytes at `in`, which lie at `at` in the input, with `pass`, into
  // `out`, and finishing the pass after them where `finish` (they end at a cut); the pass
  // stays here until Wait gives it back, so that it outlives the thread's use of it whatever
  // ends the run. False when the system cannot start the thread: the caller then joins it.
  bool Give(std::unique_ptr<JoinPass>& pass, const unsigned char* in, size_t n, int64_t at,
            unsigned char* out, bool finish) {
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread(&LaterPart::Loop, this);
      } catch (const std::system_error&) {
        return false;
      }
    }
    {
      const std::lock_guard lock(monitor_);
      pass_ = std::move(pass);
      in_ = in;
      n_ = n;
      at_ = at;
      out_ = out;
      finish_ = finish;
      written_ = 0;
      blocks_ = 0;
      given_ = true;
      taken_ = false;
    }
    monitor_.NotifyAll();
    return true;
  }

  // Takes the part given last back, when the thread has not yet started on it: a thread that
  // the system has not run meanwhile holds up no read, for the caller then joins it itself.
  bool TakeBack() {
    const std::lock_guard lock(monitor_);
    if (!given_ || taken_) return false;
    given_ = false;
    pass_ = nullptr;
    return true;
  }

  // Waits for the part given last: its pass, its joined bytes, and where they stood after each
  // of its `blocks` whole blocks.
  size_t Wait(std::unique_ptr<JoinPass>& pass, const size_t*& ends, size_t& blocks) {
    std::unique_lock lock(monitor_);
    monitor_.Wait(lock, [this] { return !given_; });
    pass = std::move(pass_);
    ends = ends_.data();
    blocks = blocks_;
    return written_;
  }

 private:
  void Loop() {
    std::unique_lock lock(monitor_);
    for (;;) {
      monitor_.Wait(lock, [this] { return stopping_ || (given_ && !taken_); });
      if (stopping_) return;
      taken_ = true;
      lock.unlock();
      // Only the caller reads these while a part is given, and only after Wait.
      FeedBlocks(*pass_, in_, n_, at_, out_, written_, ends_.data(), blocks_, [](size_t) {});
      if (finish_) written_ += pass_->Finish(out_ + written_);
      lock.lock();
      given_ = false;
      monitor_.NotifyAll();
    }
  }

  Monitor monitor_;
  std::thread thread_;
  bool stopping_ = false;
  bool given_ = false;  // a part waits or is being joined
  bool taken_ = false;  // the thread has started on it
  std::unique_ptr<JoinPass> pass_;
  const unsigned char* in_ = nullptr;
  size_t n_ = 0;
  int64_t at_ = 0;
  unsigned char* out_ = nullptr;
  bool finish_ = false;
  size_t written_ = 0;
  std::vector<size_t> ends_;
  size_t blocks_ = 0;
};

// A read shorter than this joins on the caller's thread alone: a hand-over costs more than
// sharing its join saves.
constexpr size_t kLeastSplitRead = 64 * kBlockSize;

}  // namespace

void JoinInOrder(File& in, File& out, RunHost& host, const JoinKind& kind, int64_t size,
                 size_t want, bool overlap, int join_threads) {
  Pipeline pipeline(in, out, size, want, kBlockSize, overlap, overlap && in.IsPipe());
  Servicing servicing(host);
  int64_t written = 0;
  int64_t fed = 0;  // the input's bytes fed to the join
  std::unique_ptr<TextJoin> join;
  std::unique_ptr<JoinPass> pass;
  // The threads beside the caller's that join the later parts of a read, made as they are first
  // needed. Parts are worth it only for a join that costs more than the reads and writes.
  const size_t parts = kind.Cost() == JoinCost::kHeavy && want >= kLeastSplitRead
                           ? static_cast<size_t>(std::clamp(join_threads, 1, kMostReadJoinThreads))
                           : 1;
  std::vector<std::unique_ptr<LaterPart>> later;
  // The first bytes of a text whose profile is still to be learned, held back from the join.
  std::vector<unsigned char> head;
  try {
    // Joins `got` bytes at `input` into the next batch and queues it; `read` when they are the
    // pipeline's input, which goes back to the reader once joined.
    const auto join_read = [&](const unsigned char* const input, size_t got, bool last, bool read) {
      Batch& batch = pipeline.NextBatch();
      unsigned char* const joined = batch.bytes.get();
      size_t n = 0;
      size_t blocks = 0;
      batch.first_block_at = -1;
      const auto before_block = [&](size_t block) {
        if (block > 0) servicing.BeforeNextBlock();
        host.SetProgressPosition(host.ProgressPosition() + kBlockSize);
        if (block == 0) batch.first_block_at = host.ProgressPosition();
      };
      // Each later part of a large read starts at the first cut at or past its share of the
      // read and goes to a thread of its own. A part's joined bytes never outnumber its input,
      // so they fit after the room that the part before may take (its input, and for the first
      // part what the pass held back), and move down after it. A cut is looked for on a unit of
      // a UTF-16 text, that is at an even offset.
      size_t cuts[kMostReadJoinThreads];
      bool threaded[kMostReadJoinThreads];
      size_t given = 0;
      if (parts > 1 && got >= kLeastSplitRead && fed % 2 == 0) {
        for (size_t k = 1; k < parts; ++k) {
          size_t from = std::max(got / parts * k, join->LookBack());
          if (given > 0) from = std::max(from, cuts[given - 1] + 1);
          if (from >= got) break;
          const size_t cut = join->FindCut(input, from, got, got, fed);
          if (cut == TextJoin::kNoCut) break;
          cuts[given++] = cut;
        }
        cuts[given] = got;
        for (size_t k = 0; k < given; ++k) {
          if (later.size() == k) later.push_back(std::make_unique<LaterPart>(batch.ends.size()));
          std::unique_ptr<JoinPass> part = join->Start(false);
          // A part without a thread is the caller's, after the parts before it, and so is one
          // that its thread has not started on when the caller comes to it.
          threaded[k] = later[k]->Give(part, input + cuts[k], cuts[k + 1] - cuts[k],
                                       fed + static_cast<int64_t>(cuts[k]),
                                       joined + cuts[k] + JoinPass::kSlack, k + 1 < given);
        }
      }
      const size_t first = given > 0 ? cuts[0] : got;
      FeedBlocks(*pass, input, first, fed, joined, n, batch.ends.data(), blocks, before_block);
      // The pass before a cut holds nothing there; the last part's pass goes on.
      if (given > 0) n += pass->Finish(joined + n);
      for (size_t k = 0; k < given; ++k) {
        if (!threaded[k] || later[k]->TakeBack()) {
          pass = join->Start(false);
          FeedBlocks(*pass, input + cuts[k], cuts[k + 1] - cuts[k],
                     fed + static_cast<int64_t>(cuts[k]), joined, n, batch.ends.data(), blocks,
                     before_block);
          if (k + 1 < given) n += pass->Finish(joined + n);
          continue;
        }
        const size_t* ends;
        size_t part_blocks;
        const size_t part_n = later[k]->Wait(pass, ends, part_blocks);
        std::memmove(joined + n, joined + cuts[k] + JoinPass::kSlack, part_n);
        for (size_t b = 0; b < part_blocks; ++b) {
          before_block(blocks);
          batch.ends[blocks++] = n + ends[b];
        }
        n += part_n;
      }
      fed += static_cast<int64_t>(got);
      // The per-block rhythm also serviced the window before the read that found the end.
      if (last && blocks > 0) servicing.BeforeNextBlock();
      if (last) n += pass->Finish(joined + n);
      if (read) pipeline.ReleaseInput();
      batch.size = n;
      batch.blocks = blocks;
      batch.written_before = written;
      pipeline.QueueWrite(last);
      written += static_cast<int64_t>(n);
    };
    bool last;
    do {
      // The reads that gather a text's start are serviced as the joins of them, one by one.
      if (head.empty()) servicing.BeforeRead();
      size_t got;
      const unsigned char* const input = pipeline.NextInput(got, last);
      if (!join && kind.Profiles() && (!head.empty() || !last)) {
        // A profile is learned from the same bytes of the text's start, however the reads
        // fall: its start is gathered until it holds them or the input has ended.
        head.insert(head.end(), input, input + got);
        pipeline.ReleaseInput();
        const Encoding encoding = EncodingOf(head.data(), head.size());
        if (!last && head.size() < ProfileBytesOf(encoding)) continue;
        join =
            kind.For(encoding, ProfileOf(head.data(), head.size(), encoding, kind.LearnsWords()));
        pass = join->Start(true);
        // Joined a read's worth at a time, as the reads would have been.
        for (size_t at = 0; at < head.size() || at == 0;) {
          const size_t take = std::min(want, head.size() - at);
          if (at > 0) servicing.BeforeRead();
          at += take;
          join_read(head.data() + at - take, take, last && at == head.size(), false);
          if (at == head.size()) break;
        }
        head = {};
        continue;
      }
      if (got == 0 && !(pass && pass->Holding())) break;
      if (!join) {
        const Encoding encoding = EncodingOf(input, got);
        join =
            kind.For(encoding, kind.Profiles() ? ProfileOf(input, got, encoding, kind.LearnsWords())
                                               : TextProfile{});
        pass = join->Start(true);
      }
      join_read(input, got, last, true);
    } while (!last);
    pipeline.Drain();
  } catch (const IoError&) {
    const Batch* const failed = pipeline.failed_write();
    if (failed != nullptr && failed->first_block_at >= 0)
      host.SetProgressPosition(BarAfterFailedWrite(out, *failed));
    throw;
  }
}

}  // namespace unwrap
