// The conversion run: one input file into its joined copy beside it.
#pragma once

#include <cstdint>
#include <string>

namespace unwrap {

class File;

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

// Converts the file `s` into OutputPath(s). On failure throws IoError; both files are closed,
// the output stays with what was written (empty when the input could not be opened) and the
// progress position stays where it was.
void work(const std::string& s, RunHost& host);

// The block loop of a run, also used on standard input: joins every full block of `in` into
// `out` and copies the final short block as read. Moves the progress position per block.
void JoinStream(File& in, File& out, RunHost& host);

}  // namespace unwrap
