#include "conversion/chunks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "conversion/join.h"
#include "conversion/run_buffers.h"
#include "conversion/servicing.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/monitor.h"

namespace unwrap {
namespace {
// A thread whose piece is joined looks at the turn this many times before it sleeps: the
// other thread's write mostly ends within it, and waking a sleeper lies on the one serial path
// of the run, the writes (measured: bench/README.md).
constexpr int kSpins = 5000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// One piece in a thread's hands: its joined bytes and where its blocks end, joined in place
// after what the join looks at before it, with what it reaches past it.
struct Piece {
  Piece(size_t size, const TextJoin& join)
      : bytes(join.LookBack() + size + join.Reach()), blocks(MostBlocks(size, join)) {}
  static size_t MostBlocks(size_t size, const TextJoin& join) {
    return (size + join.Reach()) / kBlockSize + 1;
  }

  PageBuffer bytes;
  BlockEnds blocks;
  size_t got = 0;       // the bytes of the piece read
  size_t n = 0;         // the bytes joined
  int64_t covered = 0;  // the input that the joined bytes stand for ends here
  // A pass whose text goes on past what was read, from `next` on: it reads on once the turn is
  // the piece's.
  std::unique_ptr<JoinPass> pass;
  int64_t next = 0;
  std::exception_ptr read_error;
};

class ThreadedRun {
 public:
  ThreadedRun(File& in, File& out, RunHost& host, const TextJoin& join, int64_t size, size_t piece,
              int threads)
      : in_(in),
        out_(out),
        host_(host),
        join_(join),
        size_(size),
        piece_(piece),
        servicing_(host),
        failed_(Piece::MostBlocks(piece, join)) {
    threads = std::clamp(threads, 1, kMostThreads);
    pieces_.reserve(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t) pieces_.push_back(std::make_unique<Piece>(piece, join));
  }

  void Run() {
    // Before the first read, as every run.
    servicing_.BeforeRead();
    {
      std::vector<std::jthread> workers;
      workers.reserve(pieces_.size());
      for (const std::unique_ptr<Piece>& piece : pieces_) {
        try {
          const std::lock_guard lock(monitor_);
          workers.emplace_back(&ThreadedRun::WorkerLoop, this, piece.get());
          ++running_;
        } catch (const std::system_error&) {
          // The threads only make the run faster: those that started, or the caller, do it all.
          break;
        }
      }
      if (workers.empty()) {
        while (ServeHost() && TakeAndWrite(*pieces_[0])) {
        }
      } else {
        Watch();
      }
    }
    if (host_error_) std::rethrow_exception(host_error_);
    MoveBar();
    if (!error_) return;
    const int64_t position = host_.ProgressPosition();
    if (failed_.blocks > 0) {
      failed_.first_block_at = position + kBlockSize;
      host_.SetProgressPosition(BarAfterFailedWrite(out_, failed_));
    } else {
      host_.SetProgressPosition(position);
    }
    std::rethrow_exception(error_);
  }

 private:
  // The caller's, while the threads work: moves the bar and services the window each time a
  // piece is written, so that a window slow to draw holds up no read.
  void Watch() {
    std::unique_lock lock(monitor_);
    for (;;) {
      const bool over = running_ == 0;
      const uint64_t moves = moves_;
      lock.unlock();
      if (!host_error_ && !ServeHost()) {
        lock.lock();
        ended_ = true;
        lock.unlock();
        monitor_.NotifyAll();
      }
      lock.lock();
      if (over) return;
      monitor_.Wait(lock, [&] { return running_ == 0 || moves_ != moves; });
    }
  }

  // A worker thread's loop: pieces until the run is over.
  void WorkerLoop(Piece* piece) {
    while (TakeAndWrite(*piece)) {
    }
    {
      const std::lock_guard lock(monitor_);
      --running_;
    }
    monitor_.NotifyAll();
  }

  // Takes the next piece, reads and joins it into `piece`, waits for its turn and writes it.
  // False once the run is over: this piece ended it, or another did.
  bool TakeAndWrite(Piece& piece) {
    uint64_t index;
    {
      const std::lock_guard lock(monitor_);
      if (ended_) return false;
      index = next_++;
    }
    ReadAndJoin(piece, index);
    for (int spin = 0; spin < kSpins && turn_seen_.load(std::memory_order_relaxed) != index; ++spin)
      Pause();
    {
      std::unique_lock lock(monitor_);
      monitor_.Wait(lock, [&] { return ended_ || turn_ == index; });
      if (ended_) return false;
      // The turn is this piece's: every piece before it is written.
      if (piece.read_error || piece.got == 0) {
        if (piece.read_error) error_ = piece.read_error;
        return EndRun(lock);
      }
    }
    if (!Write(piece)) return false;
    // A text that goes on past the piece to its next cut is read on and written in turn.
    while (piece.pass) {
      ReadOn(piece);
      if (piece.read_error) {
        std::unique_lock lock(monitor_);
        error_ = piece.read_error;
        return EndRun(lock);
      }
      if (!Write(piece)) return false;
    }
    std::unique_lock lock(monitor_);
    if (piece.got < piece_) return EndRun(lock);
    turn_ = index + 1;
    turn_seen_.store(index + 1, std::memory_order_release);
    lock.unlock();
    monitor_.NotifyAll();
    return true;
  }

  // With the turn: writes the piece's joined bytes at the output's end. False when the write
  // failed, which ends the run.
  bool Write(Piece& piece) {
    int64_t at;
    {
      const std::lock_guard lock(monitor_);
      if (ended_) return false;
      at = written_;
    }
    std::exception_ptr write_error;
    try {
      out_.WriteAt(piece.bytes.get(), piece.n, at);
    } catch (...) {
      write_error = std::current_exception();
    }
    std::unique_lock lock(monitor_);
    if (write_error) {
      error_ = write_error;
      failed_.blocks = piece.blocks.blocks;
      failed_.written_before = at;
      std::copy_n(piece.blocks.ends.begin(), piece.blocks.blocks, failed_.ends.begin());
      return EndRun(lock);
    }
    written_ += static_cast<int64_t>(piece.n);
    covered_ = std::max(covered_, piece.covered);
    ++moves_;
    lock.unlock();
    monitor_.NotifyAll();
    return true;
  }

  // Reads piece `index` and joins it with a pass of its own, from the piece's first cut (the
  // input's start for the first piece) to the first cut at or past its end. A piece without a
  // cut joins nothing: the pass before it goes on through it. Where the cut that ends the
  // piece lies past what was read, the pass is kept, for ReadOn. A failed read is kept in the
  // piece.
  void ReadAndJoin(Piece& piece, uint64_t index) {
    const int64_t start = static_cast<int64_t>(index * piece_);
    // Where less than that lies before the piece (always before the first), the bytes go where
    // they would have.
    const size_t look = join_.LookBack();
    const size_t skip =
        static_cast<size_t>(std::max<int64_t>(0, static_cast<int64_t>(look) - start));
    unsigned char* const bytes = piece.bytes.get();
    piece.got = 0;
    piece.n = 0;
    piece.blocks.blocks = 0;
    piece.covered = 0;
    piece.pass = nullptr;
    piece.read_error = nullptr;
    const size_t want = look + piece_ + join_.Reach();
    const int64_t at = start - static_cast<int64_t>(look);
    size_t got;
    try {
      got = skip + ReadInput(bytes + skip, want - skip, at + static_cast<int64_t>(skip));
    } catch (...) {
      piece.read_error = std::current_exception();
      return;
    }
    if (got <= look) return;
    piece.got = std::min(got - look, piece_);
    size_t begin = look;
    if (index > 0) {
      begin = join_.FindCut(bytes, look, look + piece.got, got, at);
      if (begin == TextJoin::kNoCut) return;
    }
    // Where this piece's text ends: at a cut at or past the piece's end, else where the input
    // ended, else further on.
    size_t end = got;
    bool cut = false;
    if (got >= look + piece_) {
      const size_t found = join_.FindCut(bytes, look + piece_, got + 1, got, at);
      cut = found != TextJoin::kNoCut;
      if (cut) end = found;
    }
    std::unique_ptr<JoinPass> pass = join_.Start(index == 0);
    Feed(piece, *pass, bytes + begin, end - begin, at + static_cast<int64_t>(begin));
    piece.covered = at + static_cast<int64_t>(end);
    if (cut || got < want) {
      piece.n += pass->Finish(bytes + piece.n);
    } else {
      piece.pass = std::move(pass);
      piece.next = piece.covered;
    }
  }

  // With the turn: reads on from where the piece's pass stopped, to the next cut or as far as
  // a read goes, and joins that; the pass is let go once its text has ended. Only a join that
  // reaches past a piece (Reach) keeps a pass, and its buffer holds more than kSlack.
  void ReadOn(Piece& piece) {
    // What the pass held back from earlier reads comes out with these: the bytes read go that
    // much further on, for the joined bytes to trail them still.
    unsigned char* const bytes = piece.bytes.get() + JoinPass::kSlack;
    piece.n = 0;
    piece.blocks.blocks = 0;
    const size_t look = join_.LookBack();
    const size_t want = look + piece_ + join_.Reach() - JoinPass::kSlack;
    const int64_t at = piece.next - static_cast<int64_t>(look);
    size_t got;
    try {
      got = ReadInput(bytes, want, at);
    } catch (...) {
      piece.read_error = std::current_exception();
      return;
    }
    size_t end = look;
    bool cut = false;
    if (got > look) {
      const size_t found = join_.FindCut(bytes, look, got + 1, got, at);
      cut = found != TextJoin::kNoCut;
      end = cut ? found : got;
    }
    Feed(piece, *piece.pass, bytes + look, end - look, piece.next);
    piece.covered = at + static_cast<int64_t>(end);
    piece.next = piece.covered;
    if (cut || got < want) {
      piece.n += piece.pass->Finish(piece.bytes.get() + piece.n);
      piece.pass = nullptr;
      // The input ended with this text: so does the run.
      if (end == got) piece.got = 0;
    }
  }

  // Feeds the `n` bytes at `in`, which lie at `at` in the input, to `pass`, and notes where the
  // joined bytes stood at the end of each block: what a failed write needs.
  static void Feed(Piece& piece, JoinPass& pass, const unsigned char* in, size_t n, int64_t at) {
    while (n > 0) {
      const int64_t block_end = (at / kBlockSize + 1) * kBlockSize;
      const size_t take = std::min(n, static_cast<size_t>(block_end - at));
      piece.n += pass.Feed(in, take, piece.bytes.get() + piece.n);
      in += take;
      n -= take;
      at += static_cast<int64_t>(take);
      if (at == block_end) piece.blocks.ends[piece.blocks.blocks++] = piece.n;
    }
  }

  // Reads up to `n` bytes at `at`, none past the input's size: each piece reads the same state.
  size_t ReadInput(unsigned char* bytes, size_t n, int64_t at) {
    if (size_ >= 0)
      n = static_cast<size_t>(std::clamp<int64_t>(size_ - at, 0, static_cast<int64_t>(n)));
    return in_.ReadAt(bytes, n, at);
  }

  // With the turn and the lock: the run is over; every thread waiting for a turn leaves.
  bool EndRun(std::unique_lock<Monitor>& lock) {
    ended_ = true;
    lock.unlock();
    monitor_.NotifyAll();
    return false;
  }

  // The caller's: moves the bar and services the window. False when the host failed, which
  // ends the run: its error is kept for the caller to throw.
  bool ServeHost() {
    try {
      MoveBar();
      // Serviced every block, the window was serviced as the bar moved.
      if (!servicing_.every_block()) servicing_.BeforeRead();
      return true;
    } catch (...) {
      host_error_ = std::current_exception();
      return false;
    }
  }

  // The caller's: moves the bar over each block written since, one block at a time, as a run
  // on one thread moves it, and services a window that asks for it after each.
  void MoveBar() {
    int64_t done;
    {
      const std::lock_guard lock(monitor_);
      done = covered_ / kBlockSize;
    }
    for (; shown_ < done; ++shown_) {
      host_.SetProgressPosition(host_.ProgressPosition() + kBlockSize);
      if (servicing_.every_block()) servicing_.BeforeRead();
    }
  }

  File& in_;
  File& out_;
  RunHost& host_;
  const TextJoin& join_;
  const int64_t size_;  // the input's bytes that the run reads; -1: all
  const size_t piece_;
  Servicing servicing_;
  std::vector<std::unique_ptr<Piece>> pieces_;  // one per thread
  int64_t shown_ = 0;                           // the blocks that the bar has moved over
  std::exception_ptr host_error_;               // the caller's only

  // One lock and one condition for all that the threads share: the turn, the end, the error.
  Monitor monitor_;
  uint64_t next_ = 0;                   // the piece that the next thread to ask takes
  uint64_t turn_ = 0;                   // the piece whose write comes next
  std::atomic<uint64_t> turn_seen_{0};  // turn_, for the look before the lock
  bool ended_ = false;
  int running_ = 0;      // the threads still working
  int64_t covered_ = 0;  // the input that the output written stands for
  uint64_t moves_ = 0;   // the writes made, for the caller's look at the bar
  int64_t written_ = 0;
  std::exception_ptr error_;
  BlockEnds failed_;  // the blocks of the write that failed
};

}  // namespace

void JoinInPieces(File& in, File& out, RunHost& host, const TextJoin& join, int64_t size,
                  size_t piece, int threads) {
  ThreadedRun(in, out, host, join, size, piece, threads).Run();
}

}  // namespace unwrap
