// A lock and the one condition that its holders wait on, on the host's cheapest primitives: a
// wait and a wake cost no round trip through a server where the host has one (Wine).
#pragma once

#include <memory>
#include <mutex>

namespace unwrap {

class Monitor {
 public:
  Monitor();
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  // As a mutex, for std::lock_guard and std::unique_lock.
  void lock();
  void unlock();

  // Waits, the lock held by `lock`, until `ready()` is true.
  template <class Predicate>
  void Wait(std::unique_lock<Monitor>& lock, Predicate ready) {
    while (!ready()) WaitOnce(lock);
  }
  // Wakes every waiter; called with or without the lock.
  void NotifyAll();

 private:
  // Releases the lock, waits for a wake (or wakes spuriously), and takes the lock again.
  void WaitOnce(std::unique_lock<Monitor>& lock);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace unwrap
