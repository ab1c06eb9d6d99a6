// How often a run lets its window handle events.
#pragma once

#include <chrono>

#include "conversion/run.h"

namespace unwrap {

// Calls ProcessMessages before the first read and then once the host's interval has passed,
// never more than once per block: asking the clock once per read is cheap, asking the window
// once per block is not.
class Servicing {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Servicing(RunHost& host)
      : host_(host), interval_(host.ServiceInterval()), every_block_(interval_.count() <= 0) {}

  bool every_block() const { return every_block_; }

  void BeforeRead() {
    if (every_block_ || Clock::now() >= due_) Service();
  }
  // Before each block of a read but its first, which BeforeRead covered.
  void BeforeNextBlock() {
    if (every_block_) Service();
  }

 private:
  void Service() {
    host_.ProcessMessages();
    due_ = Clock::now() + interval_;
  }

  RunHost& host_;
  const std::chrono::microseconds interval_;
  const bool every_block_;
  Clock::time_point due_ = Clock::time_point::min();
};

}  // namespace unwrap
