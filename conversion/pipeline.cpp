#include "conversion/pipeline.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <utility>

namespace unwrap {

Pipeline::Pipeline(File& in, File& out, int64_t size, size_t want, size_t enough, bool overlap,
                   bool pipe)
    : in_(in),
      out_(out),
      want_(want),
      enough_(enough),
      left_(size),
      overlap_(overlap),
      buffers_(BorrowRunBuffers()),
      inputs_(buffers_->inputs),
      batches_(buffers_->batches) {
  if (!pipe) return;
  // Without a waker, a read that waits could outlast a failed write: one thread then.
  waker_.emplace();
  if (!waker_->usable()) {
    waker_.reset();
    overlap_ = false;
  }
}

Pipeline::~Pipeline() {
  {
    const std::lock_guard lock(monitor_);
    stopping_ = true;
  }
  monitor_.NotifyAll();
  if (waker_) waker_->Wake();
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
  GiveBackRunBuffers(std::move(buffers_));
}

bool Pipeline::Start(std::thread& thread, void (Pipeline::*loop)()) {
  try {
    thread = std::thread(loop, this);
    return true;
  } catch (const std::system_error&) {
    // The threads only make the run faster; without them it runs on the caller's thread.
    overlap_ = false;
    return false;
  }
}

size_t Pipeline::ReadOnce(unsigned char* bytes, bool& last, bool& woken) {
  woken = false;
  // A pipe's read hands over what it holds once that is a block or more and the writer has
  // nothing else to write: sooner would deliver nothing sooner, and would fill the buffers
  // with small reads while a write waits.
  if (waker_) {
    const std::function<bool(size_t)> enough = [this](size_t got) {
      const std::lock_guard lock(monitor_);
      return got >= enough_ && writes_done_ == writes_queued_;
    };
    return in_.ReadUnlessWoken(bytes, want_, enough, *waker_, woken, last);
  }
  size_t ask = want_;
  if (left_ >= 0) ask = static_cast<size_t>(std::min<int64_t>(left_, static_cast<int64_t>(ask)));
  const size_t got = in_.Read(bytes, ask);
  if (left_ >= 0) left_ -= static_cast<int64_t>(got);
  last = got < want_;
  return got;
}

const unsigned char* Pipeline::NextInput(size_t& got, bool& last) {
  // Only this thread releases inputs, so the next one to take is the count released.
  const uint64_t index = reads_released_;
  unsigned char* const bytes = inputs_[index % 2].get();
  if (!reader_.joinable()) {
    bool woken;
    try {
      got = ReadOnce(bytes, last, woken);
    } catch (...) {
      Drain();
      throw;
    }
    {
      const std::lock_guard lock(monitor_);
      got_[index % 2] = got;
      last_[index % 2] = last;
      ++reads_done_;
    }
    if (overlap_ && !last) Start(reader_, &Pipeline::ReadLoop);
    return bytes;
  }
  std::unique_lock lock(monitor_);
  // A failed write ends the run even while the reader still waits for its pipe.
  monitor_.Wait(lock, [&] { return reads_done_ > index || read_error_ || write_error_; });
  if (reads_done_ == index) {
    const std::exception_ptr error = read_error_;
    lock.unlock();
    Drain();
    std::rethrow_exception(error);
  }
  got = got_[index % 2];
  last = last_[index % 2];
  return bytes;
}

void Pipeline::ReleaseInput() {
  {
    const std::lock_guard lock(monitor_);
    ++reads_released_;
  }
  monitor_.NotifyAll();
}

Batch& Pipeline::NextBatch() {
  std::unique_lock lock(monitor_);
  const uint64_t index = writes_queued_;
  monitor_.Wait(lock, [&] { return write_error_ || writes_done_ + 2 > index; });
  ThrowIfWriteFailed(lock);
  return batches_[index % 2];
}

void Pipeline::QueueWrite(bool last) {
  if (!writer_.joinable()) {
    if (last || !overlap_ || !Start(writer_, &Pipeline::WriteLoop)) {
      // Nothing is in flight without the writer: write it here.
      Batch& batch = batches_[writes_queued_ % 2];
      try {
        out_.Write(batch.bytes.get(), batch.size);
      } catch (...) {
        failed_write_ = &batch;
        throw;
      }
      const std::lock_guard lock(monitor_);
      ++writes_queued_;
      ++writes_done_;
      return;
    }
  }
  {
    const std::lock_guard lock(monitor_);
    ++writes_queued_;
  }
  monitor_.NotifyAll();
}

void Pipeline::Drain() {
  std::unique_lock lock(monitor_);
  monitor_.Wait(lock, [this] { return write_error_ || writes_done_ == writes_queued_; });
  ThrowIfWriteFailed(lock);
}

void Pipeline::ThrowIfWriteFailed(std::unique_lock<Monitor>& lock) {
  if (!write_error_) return;
  const std::exception_ptr error = write_error_;
  lock.unlock();
  std::rethrow_exception(error);
}

void Pipeline::ReadLoop() {
  std::unique_lock lock(monitor_);
  for (;;) {
    monitor_.Wait(
        lock, [this] { return stopping_ || write_error_ || reads_done_ < reads_released_ + 2; });
    if (stopping_ || write_error_) return;
    const uint64_t index = reads_done_;
    lock.unlock();
    size_t got = 0;
    bool last = false;
    bool woken = false;
    std::exception_ptr error;
    try {
      got = ReadOnce(inputs_[index % 2].get(), last, woken);
    } catch (...) {
      error = std::current_exception();
    }
    // Woken because the run is over: what this read got is not wanted.
    if (woken) return;
    lock.lock();
    if (error) {
      read_error_ = error;
    } else {
      got_[index % 2] = got;
      last_[index % 2] = last;
      ++reads_done_;
    }
    monitor_.NotifyAll();
    // The end of the input: a pipe or terminal is not asked again.
    if (error || last) return;
  }
}

void Pipeline::WriteLoop() {
  std::unique_lock lock(monitor_);
  for (;;) {
    monitor_.Wait(lock, [this] { return stopping_ || writes_done_ < writes_queued_; });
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
      monitor_.NotifyAll();
      if (waker_) waker_->Wake();
      return;
    }
    ++writes_done_;
    monitor_.NotifyAll();
  }
}

}  // namespace unwrap
