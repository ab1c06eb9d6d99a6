#include "conversion/pipeline.h"

#include "runtime/files.h"

namespace unwrap {

Pipeline::Pipeline(File& in, File& out, size_t want, bool overlap)
    : in_(in),
      out_(out),
      want_(want),
      overlap_(overlap),
      inputs_{PageBuffer(want), PageBuffer(want)},
      batches_{Batch(want), Batch(want)} {}

Pipeline::~Pipeline() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
}

const unsigned char* Pipeline::NextInput(size_t& got) {
  // Only this thread releases inputs, so the next one to take is the count released.
  const uint64_t index = reads_released_;
  unsigned char* const bytes = inputs_[index % 2].get();
  if (!reader_.joinable()) {
    try {
      got = in_.Read(bytes, want_);
    } catch (...) {
      Drain();
      throw;
    }
    {
      const std::lock_guard lock(mutex_);
      got_[index % 2] = got;
      ++reads_done_;
    }
    if (overlap_ && got == want_) reader_ = std::thread([this] { ReadLoop(); });
    return bytes;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return reads_done_ > index || read_error_; });
  if (reads_done_ == index) {
    const std::exception_ptr error = read_error_;
    lock.unlock();
    Drain();
    std::rethrow_exception(error);
  }
  got = got_[index % 2];
  return bytes;
}

void Pipeline::ReleaseInput() {
  {
    const std::lock_guard lock(mutex_);
    ++reads_released_;
  }
  changed_.notify_all();
}

Batch& Pipeline::NextBatch() {
  std::unique_lock lock(mutex_);
  const uint64_t index = writes_queued_;
  changed_.wait(lock, [&] { return write_error_ || writes_done_ + 2 > index; });
  ThrowIfWriteFailed(lock);
  return batches_[index % 2];
}

void Pipeline::QueueWrite(bool last) {
  if (!writer_.joinable()) {
    if (last || !overlap_) {
      // Nothing is in flight without the writer: write it here.
      Batch& batch = batches_[writes_queued_ % 2];
      try {
        out_.Write(batch.bytes.get(), batch.size);
      } catch (...) {
        failed_write_ = &batch;
        throw;
      }
      const std::lock_guard lock(mutex_);
      ++writes_queued_;
      ++writes_done_;
      return;
    }
    writer_ = std::thread([this] { WriteLoop(); });
  }
  {
    const std::lock_guard lock(mutex_);
    ++writes_queued_;
  }
  changed_.notify_all();
}

void Pipeline::Drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return write_error_ || writes_done_ == writes_queued_; });
  ThrowIfWriteFailed(lock);
}

void Pipeline::ThrowIfWriteFailed(std::unique_lock<std::mutex>& lock) {
  if (!write_error_) return;
  const std::exception_ptr error = write_error_;
  lock.unlock();
  std::rethrow_exception(error);
}

void Pipeline::ReadLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || reads_done_ < reads_released_ + 2; });
    if (stopping_) return;
    const uint64_t index = reads_done_;
    lock.unlock();
    size_t got = 0;
    std::exception_ptr error;
    try {
      got = in_.Read(inputs_[index % 2].get(), want_);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error) {
      read_error_ = error;
    } else {
      got_[index % 2] = got;
      ++reads_done_;
    }
    changed_.notify_all();
    // A short read is the end of the input: a pipe or terminal is not asked again.
    if (error || got < want_) return;
  }
}

void Pipeline::WriteLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || writes_done_ < writes_queued_; });
    // Stopping: what was queued is written first, as a run on one thread would have.
    if (writes_done_ == writes_queued_) return;
    Batch& batch = batches_[writes_done_ % 2];
    lock.unlock();
    std::exception_ptr error;
    try {
      out_.Write(batch.bytes.get(), batch.size);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error) {
      write_error_ = error;
      failed_write_ = &batch;
      changed_.notify_all();
      return;
    }
    ++writes_done_;
    changed_.notify_all();
  }
}

}  // namespace unwrap
