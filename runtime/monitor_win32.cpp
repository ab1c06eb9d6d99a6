#include <windows.h>

#include "runtime/monitor.h"

namespace unwrap {

// The system's slim lock and condition wait inside the process. Under Wine, each wait and wake
// of the run-time library's own mutexes and conditions was a request to Wine's server.
struct Monitor::State {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
};

Monitor::Monitor() : state_(std::make_unique<State>()) {}
Monitor::~Monitor() = default;

void Monitor::lock() { ::AcquireSRWLockExclusive(&state_->lock); }
void Monitor::unlock() { ::ReleaseSRWLockExclusive(&state_->lock); }

void Monitor::WaitOnce(std::unique_lock<Monitor>&) {
  ::SleepConditionVariableSRW(&state_->changed, &state_->lock, INFINITE, 0);
}

void Monitor::NotifyAll() { ::WakeAllConditionVariable(&state_->changed); }

}  // namespace unwrap
