#include "conversion/chunks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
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
#include "runtime/processors.h"

namespace unwrap {
namespace {
// A thread whose piece is joined looks at the turn this many times before it sleeps: the
// other thread's write mostly ends within it, and waking a sleeper lies on the one serial path
// of the run, the writes (1 GiB took 0.141 s with the look, 0.160 s without; bench/README.md).
constexpr int kSpins = 5000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// One piece in a thread's hands: its joined bytes and where its blocks end.
struct Piece {
  explicit Piece(size_t size) : bytes(size), blocks(size / kBlockSize) {}
  PageBuffer bytes;
  BlockEnds blocks;
  size_t got = 0;  // the bytes read
  size_t n = 0;    // the bytes joined
  std::exception_ptr read_error;
};

class ThreadedRun {
 public:
  ThreadedRun(File& in, File& out, RunHost& host, BlockPass join, size_t piece, int threads)
      : in_(in),
        out_(out),
        host_(host),
        join_(join),
        piece_(piece),
        servicing_(host),
        failed_(piece / kBlockSize) {
    threads = std::clamp(threads, 1, kMostThreads);
    pieces_.reserve(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t) pieces_.push_back(std::make_unique<Piece>(piece));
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
      const uint64_t turn = turn_;
      lock.unlock();
      if (!host_error_ && !ServeHost()) {
        lock.lock();
        ended_ = true;
        lock.unlock();
        monitor_.NotifyAll();
      }
      lock.lock();
      if (over) return;
      monitor_.Wait(lock, [&] { return running_ == 0 || turn_ != turn; });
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
    int64_t at;
    {
      std::unique_lock lock(monitor_);
      monitor_.Wait(lock, [&] { return ended_ || turn_ == index; });
      if (ended_) return false;
      // The turn is this piece's: every piece before it is written.
      if (piece.read_error || piece.got == 0) {
        if (piece.read_error) error_ = piece.read_error;
        return EndRun(lock);
      }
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
    blocks_done_ += static_cast<int64_t>(piece.blocks.blocks);
    if (piece.got < piece_) return EndRun(lock);
    turn_ = index + 1;
    turn_seen_.store(index + 1, std::memory_order_release);
    lock.unlock();
    monitor_.NotifyAll();
    return true;
  }

  // Reads piece `index` at its place and joins it in place; a failed read is kept in the piece.
  void ReadAndJoin(Piece& piece, uint64_t index) {
    unsigned char* const bytes = piece.bytes.get();
    piece.got = 0;
    piece.n = 0;
    piece.blocks.blocks = 0;
    piece.read_error = nullptr;
    try {
      piece.got = in_.ReadAt(bytes, piece_, static_cast<int64_t>(index * piece_));
    } catch (...) {
      piece.read_error = std::current_exception();
      return;
    }
    const size_t full = piece.got / kBlockSize;
    size_t n = 0;
    for (size_t b = 0; b < full; ++b) {
      n += static_cast<size_t>(join_(bytes + b * kBlockSize, bytes + n));
      piece.blocks.ends[b] = n;
    }
    const size_t rest = piece.got - full * kBlockSize;
    std::memmove(bytes + n, bytes + full * kBlockSize, rest);
    piece.n = n + rest;
    piece.blocks.blocks = full;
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
      done = blocks_done_;
    }
    for (; shown_ < done; ++shown_) {
      host_.SetProgressPosition(host_.ProgressPosition() + kBlockSize);
      if (servicing_.every_block()) servicing_.BeforeRead();
    }
  }

  File& in_;
  File& out_;
  RunHost& host_;
  const BlockPass join_;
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
  int running_ = 0;  // the threads still working
  int64_t blocks_done_ = 0;
  int64_t written_ = 0;
  std::exception_ptr error_;
  BlockEnds failed_;  // the blocks of the write that failed
};

}  // namespace

int PieceThreads() { return std::min(UsableProcessors(), kPieceThreads); }

void JoinInPieces(File& in, File& out, RunHost& host, BlockPass join, size_t piece, int threads) {
  ThreadedRun(in, out, host, join, piece, threads).Run();
}

}  // namespace unwrap
