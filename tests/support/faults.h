// Faults made for real on this machine, and the probes that show what a failed run left behind.
// Each front end (the run in-process, unwrap-cli, a window program) drives the same cases.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/modes.h"
#include "tests/support/program.h"

namespace unwrap::test {

// What a path holds, seen without following a final link, plus the bytes it leads to.
struct FileState {
  bool exists = false;
  mode_t type = 0;
  dev_t device = 0;
  ino_t inode = 0;
  std::string link_target;
  std::string bytes;  // of the regular file that the path leads to, if any
  bool operator==(const FileState&) const = default;
};
FileState StateOf(const std::string& path);

// What a failed run must leave at the output path.
enum class OutputLeft {
  kNothing,  // nothing was created
  kEmpty,    // an empty file
  kAsItWas,  // what stood there before (a link, a device), untouched
};

// The input, the output and the names in the input's folder, around a run.
struct Scene {
  FileState input;
  FileState output;
  std::string output_name;
  std::vector<std::string> folder;  // sorted
};
Scene SceneOf(const std::string& input);
// The input and everything else as it was; at the output only what `expected` allows.
void ExpectLeft(OutputLeft expected, const Scene& before, const Scene& after);

// One fault, prepared in a folder.
struct Fault {
  std::string input;           // the path to convert
  std::string skip;            // set when this machine cannot make the fault: why
  std::function<void()> undo;  // runs before the folder is removed
};

struct FaultCase {
  const char* name;
  Fault (*make)(const TempDir& dir);
  int code;  // the IoError code the run must fail with
  OutputLeft output;
  struct Needs {
    bool without_file_mode_bypass = false;  // root ignores file modes: the run must lose that power
    bool few_descriptors = false;           // the run must find no descriptor left for the input
    bool input_untouched = false;           // the run must not even open the input
  } needs;
  // unwrap-cli looks at its input before the run: a path that names no file gets no output.
  bool names_no_file = false;
  // The output could not be made, so the message names it: the input is fine.
  bool about_output = false;
  // The file that the message names, for `input`.
  std::string Named(const std::string& input) const;
  // What unwrap-cli leaves at the output path.
  OutputLeft cli_output() const { return names_no_file ? OutputLeft::kNothing : output; }
};
const std::vector<FaultCase>& FaultCases();
// The options of a program's run that meets the fault as it needs: without root's power over
// file modes, or with no descriptor left for the input beside the standard streams and the output.
ProgramOptions ProgramOptionsFor(const FaultCase::Needs& needs);
inline void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Notes whether a file was opened or modified while the watch lasted.
class FileWatch {
 public:
  explicit FileWatch(const std::string& path);  // a missing file is never opened
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;
  bool opened();
  bool modified();
  // Closed after an opening for writing, even when nothing was written.
  bool opened_for_writing();

 private:
  void Drain();
  int fd_ = -1;
  bool opened_ = false;
  bool modified_ = false;
  bool opened_for_writing_ = false;
};

// A fault case prepared in a fresh folder and watched while a front end meets it:
//   test::PreparedFault fault(c);
//   if (!fault.skip().empty()) GTEST_SKIP() << fault.skip();
//   ... run fault.input() and check the code or message ...
//   fault.ExpectUnharmed();
class PreparedFault {
 public:
  explicit PreparedFault(const FaultCase& c);
  ~PreparedFault();
  PreparedFault(const PreparedFault&) = delete;
  PreparedFault& operator=(const PreparedFault&) = delete;

  const std::string& input() const { return fault_.input; }
  const std::string& skip() const { return fault_.skip; }
  // The input neither written nor changed (nor opened, where the case says so), and the
  // output left as the case says, or as `output` says.
  void ExpectUnharmed();
  void ExpectUnharmed(OutputLeft output);

 private:
  const FaultCase& case_;
  TempDir dir_;
  Fault fault_;
  Scene before_;
  std::optional<FileWatch> watch_;
};

// Paths that cannot be looked at: asking whether they name a file fails for another reason than
// that nothing is there. `code` is the error that the asking must end with.
struct UnreachableCase {
  const char* name;
  Fault (*make)(const TempDir& dir);
  int code;
  struct Needs {
    bool without_file_mode_bypass =
        false;  // root ignores file modes: the look must lose that power
  } needs;
};
const std::vector<UnreachableCase>& UnreachableCases();
inline void PrintTo(const UnreachableCase& c, std::ostream* os) { *os << c.name; }

// A front end's table of every case of `cases` (FaultCases, UnreachableCases) in every mode, and
// the names of its tests.
template <class Case>
using InMode = std::tuple<Case, Mode>;
template <class Case>
auto InEveryMode(const std::vector<Case>& cases) {
  return testing::Combine(testing::ValuesIn(cases), testing::ValuesIn(kModes));
}
template <class Case>
std::string InModeName(const testing::TestParamInfo<InMode<Case>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + ModeTestName(std::get<1>(info.param));
}

// Inputs that must convert: odd names and paths up to the system's limits.
struct NameCase {
  const char* name;
  std::string (*make)(const TempDir& dir);  // the input path, absolute or relative to `dir`
};
const std::vector<NameCase>& NameCases();
inline void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// A path of exactly `length` bytes under `base` whose last part is `name_length` bytes long;
// its folders are created, the file is not.
std::string PathOfLength(const std::string& base, size_t length, size_t name_length);

// The descriptors this process holds open.
int OpenDescriptorCount();

// While it lives, the process may open only `spare` more descriptors.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int spare);
  ~DescriptorLimit();
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  uint64_t saved_;
};

// While it lives, this thread meets file modes even as root (no CAP_DAC_OVERRIDE or
// CAP_DAC_READ_SEARCH in its effective set).
class NoFileModeBypass {
 public:
  NoFileModeBypass();
  ~NoFileModeBypass();
  NoFileModeBypass(const NoFileModeBypass&) = delete;
  NoFileModeBypass& operator=(const NoFileModeBypass&) = delete;

 private:
  uint32_t saved_[2];
};

// A fresh tmpfs of `bytes` bytes mounted over `dir` in this process's own mount namespace, so
// that children see it too and it vanishes with the process. A full tmpfs takes a short write,
// then fails with ENOSPC.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  // Empty when the disk is mounted; otherwise why it could not be.
  const std::string& failure() const { return failure_; }
  // Makes the mounted disk read-only; returns why it could not, or "".
  std::string MakeReadOnly();

 private:
  std::string dir_;
  std::string failure_;
};

// Sets the immutable attribute (chattr +i); returns why it could not, or "".
std::string MakeImmutable(const std::string& path);
void ClearImmutable(const std::string& path);

// The access ACL of `path` as the system stores it (system.posix_acl_access); empty: none.
std::string AccessAclOf(const std::string& path);

// Where a program is held: right after the open that creates the output (which also opens
// one that stood there), or right before its first write to it.
enum class HoldPoint { kCreated, kFirstWrite };
// A program held, by the preloaded library at `hold_library`, at `point` on `output` (an
// absolute path free of links): what the output was there, and how the run ended.
struct SeenWhileHeld {
  bool held = false;  // the program came to the point
  mode_t mode = 0;    // the output's permission bits at that moment
  gid_t group = 0;    // its group
  int64_t size = -1;  // and its size
  std::string acl;    // its access ACL as the system stores it; empty: none
  ProgramRun run;
};
SeenWhileHeld RunHeld(const std::vector<std::string>& argv, ProgramOptions options,
                      const std::string& hold_library, const std::string& output,
                      HoldPoint point = HoldPoint::kFirstWrite);

// What an output of a run must be open to, an input's mode and what stood at its name given.
struct OutputModeCase {
  mode_t input;
  mode_t umask;
  std::optional<mode_t> existing;  // the output that stood there; none: a new one
  mode_t expected;                 // the output's bits before the first byte and after the run
};
const std::vector<OutputModeCase>& OutputModeCases();
void PrintTo(const OutputModeCase& c, std::ostream* os);

// Makes `path` a FIFO and starts a process that, after `delay_ms`, opens it, writes `bytes`
// into it once a reader has opened it, closes it and exits with 0. Gives up after 30 s.
pid_t FeedFifo(const std::string& path, const std::string& bytes, unsigned delay_ms);
// Waits for a child and returns its exit status, or -1 when it died.
int ExitStatus(pid_t pid);

}  // namespace unwrap::test
