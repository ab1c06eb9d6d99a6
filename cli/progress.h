// A progress bar on standard error, driven by the run like the window's bar.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/run.h"

namespace unwrap {

// True when standard error is a terminal that takes the bar's control sequences.
bool StandardErrorIsTerminal();
// The width of the terminal on standard error as it says, or 0 when it does not say.
int TerminalWidth();

// The bar's line at `percent` for the name `shown` (as ShownName leaves it), in fewer than
// `columns` columns, since writing the last one wraps on some terminals. A long name loses its
// middle to an ellipsis; on a narrow terminal the bar shrinks, then goes.
std::string BarLine(int percent, const std::string& shown, int columns, bool utf8);

class TerminalProgress : public RunHost {
 public:
  // Draws nothing unless `enabled`, standard error is a terminal that is not "dumb", and the
  // file is large enough for a bar to matter.
  TerminalProgress(const std::string& path, bool enabled);
  // Wipes the bar; the output, finished or failed, stays.
  ~TerminalProgress();

  void SetInitialDir(const std::string&) override {}
  void SetProgressMax(int64_t max) override;
  int64_t ProgressPosition() override { return position_; }
  void SetProgressPosition(int64_t position) override;
  void ProcessMessages() override {}
  // An interrupt removes it from now on.
  void OutputOpened(const std::string& path, bool named_by_its_path) override;
  // Once closed the output is complete: an interrupt that comes during the close waits, and
  // leaves it.
  void CloseOutput(File& out) override;
  // After a failed run: removes the output that the run opened as a file of its own (neither a
  // link nor a device) if it is still there and empty.
  void RemoveEmptyOutput();
  // Whether the run got as far as opening its output.
  bool MadeOutput() const { return made_output_; }

 private:
  void Draw(int percent);
  void Clear();

  std::string name_;    // as shown
  std::string output_;  // the run's own output file, once opened
  bool enabled_;
  bool drawn_ = false;
  bool holding_ = false;  // interrupts wait until the output is registered
  bool made_output_ = false;
  int64_t max_ = 0;
  int64_t position_ = 0;
  int percent_ = -1;
};

}  // namespace unwrap
