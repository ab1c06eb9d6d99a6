// What the run tests share: a host that records what the run asks of its window, prose with
// every kind of line end, and the code of a failing run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/run.h"
#include "runtime/errors.h"

namespace unwrap::test {

// Records what a run asks of its window.
class RecordingHost : public RunHost {
 public:
  void SetInitialDir(const std::string& dir) override { initial_dir = dir; }
  void SetProgressMax(int64_t max) override { this->max = max; }
  int64_t ProgressPosition() override { return position; }
  void SetProgressPosition(int64_t p) override {
    position = p;
    positions.push_back(p);
  }
  void ProcessMessages() override { ++serviced; }

  std::string initial_dir = "unset";
  int64_t max = -1;
  int64_t position = -1;
  std::vector<int64_t> positions;
  int serviced = 0;
};

// Hard-wrapped prose with every kind of line end, long enough for `size` bytes.
inline std::string Prose(size_t size) {
  const std::string lines[] = {"A line that runs on\r\n",
                               "and ends here.\r\n",
                               "Quoted.\"\r\n",
                               "LF alone\n",
                               "Really?\r\n",
                               "\r\n",
                               "lone CR\r",
                               "Yes!\r\n"};
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += lines[i % std::size(lines)];
  text.resize(size);
  return text;
}

inline int CodeOf(const std::string& path, RunHost& host) {
  try {
    work(path, host);
  } catch (const IoError& e) {
    return e.code();
  }
  return 0;
}

}  // namespace unwrap::test
