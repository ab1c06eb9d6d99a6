#include "conversion/chunks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "conversion/join.h"
#include "conversion/pipeline.h"
#include "conversion/servicing.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/monitor.h"

namespace unwrap {
namespace {

constexpr int kMostWorkers = 4;  // the four buffers of a run

// A wait for the write turn is mostly shorter than a thread's sleep and wake; a short spin
// spares both, a longer one would take a core from the thread that holds the turn.
constexpr int kSpins = 10000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

class ChunkRun {
 public:
  ChunkRun(File& in, File& out, RunHost& host, BlockPass join, size_t want, int workers)
      : in_(in),
        out_(out),
        host_(host),
        join_(join),
        want_(want),
        servicing_(host),
        buffers_(BorrowRunBuffers()) {
    unsigned char* const all[kMostWorkers] = {buffers_->inputs[0].get(), buffers_->inputs[1].get(),
                                              buffers_->batches[0].bytes.get(),
                                              buffers_->batches[1].bytes.get()};
    slots_.assign(all, all + std::clamp(workers, 1, kMostWorkers));
  }
  ~ChunkRun() { GiveBackRunBuffers(std::move(buffers_)); }
  ChunkRun(const ChunkRun&) = delete;
  ChunkRun& operator=(const ChunkRun&) = delete;

  void Run() {
    // Before the first read, as every run.
    servicing_.BeforeRead();
    std::vector<std::thread> helpers;
    for (unsigned char* const slot : slots_) {
      try {
        const std::lock_guard lock(monitor_);
        helpers.emplace_back(&ChunkRun::Help, this, slot);
        ++running_;
      } catch (const std::system_error&) {
        // The threads only make the run faster: those that started, or the caller, do it all.
        break;
      }
    }
    if (helpers.empty()) {
      Work(slots_[0], true);
    } else {
      Watch();
    }
    for (std::thread& helper : helpers) helper.join();
    if (host_error_) std::rethrow_exception(host_error_);
    MoveBar();
    const int64_t position = host_.ProgressPosition();
    if (!error_) return;
    if (failed_write_ && failed_.blocks > 0) {
      failed_.first_block_at = position + kBlockSize;
      host_.SetProgressPosition(BarAfterFailedWrite(out_, failed_));
    } else {
      host_.SetProgressPosition(position);
    }
    std::rethrow_exception(error_);
  }

 private:
  // The caller's, while the threads work: moves the bar and services the window each time a
  // read is written, so that a window slow to draw holds up no read.
  void Watch() {
    std::unique_lock lock(monitor_);
    for (;;) {
      const bool over = running_ == 0;
      const uint64_t turn = turn_.load(std::memory_order_relaxed);
      lock.unlock();
      if (!host_error_) ServeHost();
      lock.lock();
      if (over) return;
      monitor_.Wait(lock,
                    [&] { return running_ == 0 || turn_.load(std::memory_order_relaxed) != turn; });
    }
  }

  // The reads that one thread takes, `bytes` its buffer; the caller's thread, when it has no
  // other thread to work, also keeps the window serviced and the bar moving.
  void Work(unsigned char* bytes, bool caller) {
    size_t ends[kBlocksPerRead];
    for (;;) {
      // Holding no read, the caller may leave: the other threads end theirs.
      if (caller && !ServeHost()) return;
      if (ended_.load(std::memory_order_acquire)) return;
      const uint64_t index = next_.fetch_add(1, std::memory_order_relaxed);
      size_t got = 0;
      size_t n = 0;
      size_t full = 0;
      std::exception_ptr read_error;
      try {
        got = in_.ReadAt(bytes, want_, static_cast<int64_t>(index * want_));
        full = got / kBlockSize;
        for (size_t b = 0; b < full; ++b) {
          n += static_cast<size_t>(join_(bytes + b * kBlockSize, bytes + n));
          ends[b] = n;
        }
        const size_t rest = got - full * kBlockSize;
        std::memmove(bytes + n, bytes + full * kBlockSize, rest);
        n += rest;
      } catch (...) {
        read_error = std::current_exception();
      }
      WaitForTurn(index);
      // The turn holds every read before this one as written, or the run as over.
      const bool go_on =
          !ended_.load(std::memory_order_relaxed) && Write(bytes, n, full, ends, got, read_error);
      PassTurn(index);
      if (!go_on) return;
    }
  }

  // With the turn: writes one read's joined bytes at the output's end; false once the run is
  // over (this read failed, its write failed, or it was the last).
  bool Write(const unsigned char* bytes, size_t n, size_t full, const size_t* ends, size_t got,
             const std::exception_ptr& read_error) {
    if (read_error) {
      error_ = read_error;
      ended_.store(true, std::memory_order_release);
      return false;
    }
    if (got == 0) {
      ended_.store(true, std::memory_order_release);
      return false;
    }
    try {
      out_.WriteAt(bytes, n, written_);
    } catch (...) {
      error_ = std::current_exception();
      failed_write_ = true;
      failed_.blocks = full;
      failed_.written_before = written_;
      std::copy(ends, ends + full, failed_.ends);
      ended_.store(true, std::memory_order_release);
      return false;
    }
    written_ += static_cast<int64_t>(n);
    blocks_done_.fetch_add(static_cast<int64_t>(full), std::memory_order_relaxed);
    if (got < want_) {
      ended_.store(true, std::memory_order_release);
      return false;
    }
    return true;
  }

  void Help(unsigned char* bytes) {
    Work(bytes, false);
    {
      const std::lock_guard lock(monitor_);
      --running_;
    }
    monitor_.NotifyAll();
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
      ended_.store(true, std::memory_order_release);
      return false;
    }
  }

  // The caller's: moves the bar over each block written since, one block at a time, as a run
  // on one thread moves it, and services a window that asks for it after each.
  void MoveBar() {
    const int64_t done = blocks_done_.load(std::memory_order_relaxed);
    for (; shown_ < done; ++shown_) {
      host_.SetProgressPosition(host_.ProgressPosition() + kBlockSize);
      if (servicing_.every_block()) servicing_.BeforeRead();
    }
  }

  void WaitForTurn(uint64_t index) {
    for (int spin = 0; spin < kSpins; ++spin) {
      if (turn_.load(std::memory_order_acquire) == index) return;
      Pause();
    }
    std::unique_lock lock(monitor_);
    monitor_.Wait(lock, [&] { return turn_.load(std::memory_order_acquire) == index; });
  }

  void PassTurn(uint64_t index) {
    {
      const std::lock_guard lock(monitor_);
      turn_.store(index + 1, std::memory_order_release);
    }
    monitor_.NotifyAll();
  }

  File& in_;
  File& out_;
  RunHost& host_;
  const BlockPass join_;
  const size_t want_;
  Servicing servicing_;
  std::unique_ptr<RunBuffers> buffers_;
  std::vector<unsigned char*> slots_;
  int64_t shown_ = 0;              // the blocks that the bar has moved over
  std::exception_ptr host_error_;  // the caller's only

  Monitor monitor_;
  std::atomic<uint64_t> next_{0};  // the read that the next thread to ask takes
  std::atomic<uint64_t> turn_{0};  // the read whose write comes next
  std::atomic<bool> ended_{false};
  int running_ = 0;  // the threads still working, under the monitor
  std::atomic<int64_t> blocks_done_{0};
  // Only the holder of the turn touches these; the turn passes them from thread to thread.
  int64_t written_ = 0;
  std::exception_ptr error_;
  bool failed_write_ = false;
  BlockEnds failed_;
};

}  // namespace

int ChunkWorkers() {
  // Asking the system costs a file's open and read: once per process is enough.
  static const int workers =
      static_cast<int>(std::min<unsigned>(std::thread::hardware_concurrency(), kMostWorkers));
  return workers;
}

void JoinInChunks(File& in, File& out, RunHost& host, BlockPass join, size_t want) {
  ChunkRun(in, out, host, join, want, ChunkWorkers()).Run();
}

}  // namespace unwrap
