// A window stand-in that records what a run asks of it, and a run that reports its code.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "conversion/run.h"
#include "runtime/errors.h"
#include "tests/support/modes.h"

namespace unwrap {
inline void PrintTo(Strategy strategy, std::ostream* os) { *os << StrategyName(strategy); }
}  // namespace unwrap

namespace unwrap::test {

// Records what a run asks of its window.
class RecordingHost : public RunHost {
 public:
  // By default serviced before every block: the rhythm that most tests count.
  explicit RecordingHost(std::chrono::microseconds interval = {}) : interval_(interval) {}
  void SetInitialDir(const std::string& dir) override { initial_dir = dir; }
  void SetProgressMax(int64_t max) override { this->max = max; }
  int64_t ProgressPosition() override { return position; }
  void SetProgressPosition(int64_t p) override {
    position = p;
    positions.push_back(p);
  }
  void ProcessMessages() override {
    ++serviced;
    serviced_at.push_back(position);
  }
  std::chrono::microseconds ServiceInterval() const override { return interval_; }

  std::string initial_dir = "unset";
  int64_t max = -1;
  int64_t position = -1;
  std::vector<int64_t> positions;
  int serviced = 0;
  std::vector<int64_t> serviced_at;  // where the bar stood at each servicing

 private:
  std::chrono::microseconds interval_;
};

// Runs `JoinFile` in `mode`, on `plan` when given one, and returns the code of the IoError that
// left it, or 0.
inline int CodeOf(const std::string& path, RunHost& host, std::optional<RunPlan> plan = {},
                  Mode mode = Mode::kJoinEveryLine) {
  try {
    if (plan) {
      JoinFile(path, host, mode, *plan);
    } else {
      JoinFile(path, host, mode);
    }
  } catch (const IoError& e) {
    return e.code();
  }
  return 0;
}

// Names a test of a table run over every strategy.
inline std::string StrategyTestName(const testing::TestParamInfo<Strategy>& info) {
  return StrategyName(info.param);
}

// Names a test of a table run over every strategy in every mode.
inline std::string StrategyModeTestName(
    const testing::TestParamInfo<std::tuple<Strategy, Mode>>& info) {
  return std::string(StrategyName(std::get<0>(info.param))) + "_" +
         ModeTestName(std::get<1>(info.param));
}

}  // namespace unwrap::test
