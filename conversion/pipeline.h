// The reads and writes of a run, each on a thread of its own, with the join on the caller's
// thread between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "conversion/run_buffers.h"
#include "runtime/files.h"
#include "runtime/monitor.h"

namespace unwrap {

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
// Each read, until the last:
//   input = NextInput(got, last); Batch& batch = NextBatch(); ... join input into batch ...
//   ReleaseInput(); QueueWrite(last);
// then Drain() once; after an IoError from any of them, failed_write() says which batch failed.
class Pipeline {
 public:
  // `overlap` false keeps every read and write on the caller's thread, one after the other.
  // On a pipe (`pipe`) the reader waits on a ReadWaker, which a failed write wakes; where the
  // system has none to give, the run keeps to the caller's thread. A read there ends early,
  // once it holds `enough` bytes and the pipe has no more for now, so that what a writer sends
  // and then waits on comes back without waiting for a whole read.
  // `size`: the bytes of `in` that the run reads at most, -1 for all that come; the reads then
  // go as on a file of that size.
  Pipeline(File& in, File& out, int64_t size, size_t want, size_t enough, bool overlap, bool pipe);
  // Lets a read in flight end and makes the writes queued, unless one failed.
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // The bytes of the next read, `got` of them; `last` when the input has ended with them.
  const unsigned char* NextInput(size_t& got, bool& last);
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
  // One read into `bytes`, as the input allows; `woken` when the run ended meanwhile.
  size_t ReadOnce(unsigned char* bytes, bool& last, bool& woken);
  void WriteLoop();
  // Starts `thread` on `loop`; false when the system cannot start one.
  bool Start(std::thread& thread, void (Pipeline::*loop)());
  // Throws the write error, if any; `lock` holds the monitor.
  void ThrowIfWriteFailed(std::unique_lock<Monitor>& lock);

  File& in_;
  File& out_;
  const size_t want_;
  const size_t enough_;
  int64_t left_;  // the bytes still to read; -1: all that come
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
  bool last_[2] = {false, false};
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
