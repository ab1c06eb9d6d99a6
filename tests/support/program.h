// Programs started from a test, with what they read, what they said and how they ended. POSIX
// hosts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace unwrap::test {

struct ProgramOptions {
  std::string input;                // fed to standard input
  std::string stdin_path;           // instead: standard input opened from here
  std::string stdout_path;          // standard output written here instead of into `out`
  bool stdout_append = false;       // opened as `>>` does, rather than truncated
  bool stderr_into_stdout = false;  // as `2>&1` does; `err` stays empty
  bool on_terminal = false;  // all three streams on a new terminal of its own: see `terminal()`
  std::string cwd;           // empty: the test's own
  std::vector<std::string> environment;  // NAME=value to set, or NAME alone to unset
  std::optional<int> descriptors;        // RLIMIT_NOFILE of the program
  std::optional<uint64_t> largest_file;  // RLIMIT_FSIZE of the program: no file grows past it
  std::optional<uint64_t> memory;        // RLIMIT_AS of the program, in bytes
  std::optional<mode_t> umask;           // the program's umask; unset: the test's own
  bool without_file_mode_bypass = false;
  bool without_display = false;  // DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset
  unsigned timeout_seconds = 60;
};

struct ProgramRun {
  // The exit status; 124 when the program ran out of time (as timeout(1) says it), -1 when a
  // signal ended it.
  int status = -1;
  int signal = 0;  // the signal that ended it, if one did
  std::string out;
  std::string err;
  double seconds = 0;  // from the start to the end
};

// A program under way: started with `argv[0]` and `argv`, nothing open but its standard streams.
// Killed and waited for at the latest when this ends.
class Program {
 public:
  explicit Program(const std::vector<std::string>& argv, const ProgramOptions& options = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // The terminal's other side, with `on_terminal`; -1 otherwise. Closed with this.
  int terminal() const { return terminal_; }
  // Waits for the end and collects what it said.
  ProgramRun Wait();

 private:
  ProgramOptions options_;
  TempDir scratch_;
  pid_t pid_ = -1;
  int terminal_ = -1;
  double started_ = 0;
  bool waited_ = false;
};

// Starts `argv` and waits for its end.
ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// The start of a command line that runs a program under strace with `options` (its children
// too), e.g. {"-o", "/dev/null", "-e", "inject=fsync:error=EIO"}; the program's own arguments
// follow. LeakSanitizer cannot work under a tracer, so the traced program does not look for leaks.
std::vector<std::string> Traced(const std::vector<std::string>& options);

}  // namespace unwrap::test
