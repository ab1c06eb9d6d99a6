// The reads and writes of a run, each on a thread of its own, with the join on the caller's
// thread between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "conversion/read_size.h"
#include "runtime/files.h"
#include "runtime/monitor.h"

namespace unwrap {

// A buffer that starts on a page: the system copies to and from such a buffer markedly faster
// (a run with buffers 16 bytes off a page took 14 % longer).
class PageBuffer {
 public:
  explicit PageBuffer(size_t size)
      : bytes_(static_cast<unsigned char*>(::operator new(size, kPage))) {}
  ~PageBuffer() { ::operator delete(bytes_, kPage); }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  unsigned char* get() const { return bytes_; }

 private:
  static constexpr std::align_val_t kPage{4096};
  unsigned char* bytes_;
};

// The joined bytes of one read, and what a failed write of them needs to put the bar back.
struct Batch {
  explicit Batch(size_t capacity) : bytes(capacity) {}
  PageBuffer bytes;
  size_t size = 0;
  size_t blocks = 0;            // the full blocks joined into it
  int64_t first_block_at = -1;  // where the bar stood after its first block; -1 without one
  int64_t written_before = 0;   // the output's length before it
  size_t ends[kBlocksPerRead];  // where the bytes of each block end
};

// Where the bar would have stood when a write failed, had each block been written on its own:
// at the first block of the failed write whose bytes the output did not take in full.
// `ends[b]` is where the output of block b of that write ends, `stored` how much of the write
// the output took as far as its size tells (0 when it cannot tell).
int64_t FailedBlockPosition(int64_t first_block_at, const size_t* ends, size_t blocks,
                            int64_t stored);

// The buffers of a run, each of a full read. Made once per process and lent to one run after
// the other, so that a batch of small files pays for their pages once.
struct RunBuffers {
  RunBuffers();
  PageBuffer inputs[2];
  Batch batches[2];
};

// Lends the process's buffers to a run, or makes a set when another run holds them; they go
// back when the run ends. At most one spare set is kept, so memory stays that of one run.
std::unique_ptr<RunBuffers> BorrowRunBuffers();
void GiveBackRunBuffers(std::unique_ptr<RunBuffers> buffers);

// Reads `in` and writes `out` in pieces of `want` bytes, two buffers ahead of and behind the
// caller, which joins. The system's copies into and out of the run then overlap the join and
// each other, and while the caller keeps ahead, the writer never waits for a thread to wake.
//
// What reaches `out` and in what order is that of a run on one thread: batches are written in
// the order queued, nothing after a failed write, and a failed read is reported only once
// every write queued before it is made, a failed write first. A short input has no thread:
// the reader starts after the first full read, the writer with the first write that is not the
// last. A thread that the system cannot start leaves its work to the caller's thread.
//
// Each read, until one comes back short:
//   input = NextInput(got); Batch& batch = NextBatch(); ... join input into batch ...
//   ReleaseInput(); QueueWrite(got < want);
// then Drain() once; after an IoError from any of them, failed_write() says which batch failed.
class Pipeline {
 public:
  // `overlap` false keeps every read and write on the caller's thread, one after the other: for
  // inputs such as terminals, where a read can wait for the writer on the other side without
  // end, and a write that fails meanwhile must still end the run. `pipe` overlaps them on a pipe
  // all the same, whose waiting reads a failed write wakes.
  Pipeline(File& in, File& out, size_t want, bool overlap, bool pipe = false);
  // Lets a read in flight end and makes the writes queued, unless one failed.
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // The bytes of the next read, `got` of them; fewer than `want` means the input has ended.
  const unsigned char* NextInput(size_t& got);
  // The caller is done with the bytes of NextInput: the reader may fill their buffer again.
  void ReleaseInput();
  // The batch to join into next, once no write of it is in flight.
  Batch& NextBatch();
  // Queues the batch of the last NextBatch for writing. The last of a run may be written at
  // once, on the caller's thread, when no thread has been started.
  void QueueWrite(bool last);
  // Waits until every queued write is made.
  void Drain();
  // After an IoError from any of the above: the batch whose write failed, or null when it was
  // a read.
  const Batch* failed_write() const { return failed_write_; }

 private:
  void ReadLoop();
  void WriteLoop();
  // Starts `thread` on `loop`; false when the system cannot start one.
  bool Start(std::thread& thread, void (Pipeline::*loop)());
  // Throws the write error, if any; `lock` holds the monitor.
  void ThrowIfWriteFailed(std::unique_lock<Monitor>& lock);

  File& in_;
  File& out_;
  const size_t want_;
  bool overlap_;
  std::unique_ptr<RunBuffers> buffers_;
  PageBuffer* const inputs_;
  Batch* const batches_;
  // Wakes the reader's wait on a pipe when a write fails or the run ends.
  std::optional<ReadWaker> waker_;

  Monitor monitor_;
  // Counted since the start; read `n` and batch `n` use buffer n % 2.
  uint64_t reads_done_ = 0;
  uint64_t reads_released_ = 0;
  size_t got_[2] = {0, 0};
  std::exception_ptr read_error_;
  uint64_t writes_queued_ = 0;
  uint64_t writes_done_ = 0;
  std::exception_ptr write_error_;
  const Batch* failed_write_ = nullptr;
  bool stopping_ = false;
  std::thread reader_;
  std::thread writer_;
};

}  // namespace unwrap
