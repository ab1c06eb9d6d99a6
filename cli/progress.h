// A progress bar on standard error, driven by the run like the window's bar.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/run.h"

namespace unwrap {

// True when standard error is a terminal that takes the bar's control sequences.
bool StandardErrorIsTerminal();

class TerminalProgress : public RunHost {
 public:
  // Draws nothing unless `enabled`, standard error is a terminal and the file is large enough
  // for a bar to matter.
  TerminalProgress(std::string name, bool enabled);
  ~TerminalProgress();

  void SetInitialDir(const std::string&) override {}
  void SetProgressMax(int64_t max) override;
  int64_t ProgressPosition() override { return position_; }
  void SetProgressPosition(int64_t position) override;
  void ProcessMessages() override {}

 private:
  void Draw(int percent);
  void Clear();

  std::string name_;
  bool enabled_;
  bool drawn_ = false;
  int64_t max_ = 0;
  int64_t position_ = 0;
  int percent_ = -1;
};

}  // namespace unwrap
