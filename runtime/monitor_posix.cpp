#include <condition_variable>
#include <mutex>

#include "runtime/monitor.h"

namespace unwrap {

struct Monitor::State {
  std::mutex mutex;
  std::condition_variable changed;
};

Monitor::Monitor() : state_(std::make_unique<State>()) {}
Monitor::~Monitor() = default;

void Monitor::lock() { state_->mutex.lock(); }
void Monitor::unlock() { state_->mutex.unlock(); }

void Monitor::WaitOnce(std::unique_lock<Monitor>&) {
  // The caller holds the mutex through the Monitor: adopt it for the wait, and give it back.
  std::unique_lock mutex_lock(state_->mutex, std::adopt_lock);
  state_->changed.wait(mutex_lock);
  mutex_lock.release();
}

void Monitor::NotifyAll() { state_->changed.notify_all(); }

}  // namespace unwrap
