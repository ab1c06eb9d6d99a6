// The conversion run: one input file into its joined copy beside it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "conversion/mode.h"
#include "conversion/strategy.h"

namespace unwrap {

class File;

// How long a run goes at most, while the input flows, between two calls of ProcessMessages.
inline constexpr std::chrono::microseconds kServiceInterval = std::chrono::milliseconds(10);

// What a run borrows from the window that started it.
class RunHost {
 public:
  // The folder that the next file dialog starts in.
  virtual void SetInitialDir(const std::string& dir) = 0;
  virtual void SetProgressMax(int64_t max) = 0;
  virtual int64_t ProgressPosition() = 0;
  virtual void SetProgressPosition(int64_t position) = 0;
  // Handles whatever window events are pending, then returns.
  virtual void ProcessMessages() = 0;
  // How long the run may go between two calls of ProcessMessages. The run calls it before its
  // first read and then at most once per block; zero asks for a call before every block.
  virtual std::chrono::microseconds ServiceInterval() const { return kServiceInterval; }
  // The run has opened `path` as its output, created or truncated, and writes it from now on
  // until it returns. `named_by_its_path`: File::NamedByItsPath.
  virtual void OutputOpened(const std::string& path, bool named_by_its_path) {
    static_cast<void>(path);
    static_cast<void>(named_by_its_path);
  }
  // Closes the output that OutputOpened announced once every byte is written; a host that
  // takes something back when the output is complete does it here, around the close.
  virtual void CloseOutput(File& out);

 protected:
  ~RunHost() = default;
};

// A host with no window: nothing to show, nothing to service.
class NullHost : public RunHost {
 public:
  void SetInitialDir(const std::string&) override {}
  void SetProgressMax(int64_t) override {}
  int64_t ProgressPosition() override { return position_; }
  void SetProgressPosition(int64_t position) override { position_ = position; }
  void ProcessMessages() override {}

 private:
  int64_t position_ = 0;
};

// Converts the file `s` into OutputPath(s), joined as `mode` says. On failure throws IoError;
// both files are closed, the output stays with what was written (empty when the input could not
// be opened) and the progress position stays where it was.
void JoinFile(const std::string& s, RunHost& host, Mode mode = Mode::kJoinEveryLine);

// Where a run writes: `path`, or OutputPath of the input when it is empty; and, with `keep`, a
// run that finds anything at that name leaves it as it is and fails with IoError(kFileExists).
// With `in_place`, the converted text replaces the input once complete (InPlace), and
// `keep_date` gives it the input's times; a run that fails leaves the input as it was.
struct OutputChoice {
  std::string path;
  bool keep = false;
  bool in_place = false;
  bool keep_date = false;
};
// As above, into the output that `output` chooses.
void JoinFile(const std::string& s, const OutputChoice& output, RunHost& host, Mode mode);

// The block loop of a run, also used on standard input: joins `in` into `out` as `mode` says
// (in the block rule every full block on its own, the final short block copied as read). Moves the
// progress position by 1000 per block. When a write fails, the position is put back to where a run
// writing each block on its own would have stopped (the first block whose bytes the output did not
// take in full, as far as the output's size tells), and the error leaves. The files keep their
// positions: the run never reads or writes them at offsets. A file on a disk is read as it stood
// at the start, from its position to its end then.
void JoinStream(File& in, File& out, RunHost& host, Mode mode = Mode::kJoinEveryLine);

// Both, laid down by `plan` instead of ChooseStrategy, which takes only what the plan leaves
// open (Completed). kThreadsAtOffsets reads and writes the files from their start.
void JoinFile(const std::string& s, RunHost& host, Mode mode, const RunPlan& plan);
void JoinStream(File& in, File& out, RunHost& host, Mode mode, const RunPlan& plan);

// What ChooseStrategy looks at for a run from `in` into `out`; `at_offsets` false for files
// whose positions the run must keep.
RunFacts FactsOf(File& in, File& out, const RunHost& host, bool at_offsets);

}  // namespace unwrap
