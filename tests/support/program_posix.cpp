/*
 * Starts a program in a forked child and gathers how it ended. The constructor writes the input to
 * a scratch folder and forks; the child runs Prepare and then execs, while the parent keeps the
 * pid. Output goes to scratch files rather than pipes, so Wait can first wait for the end and read
 * afterwards without the child blocking on a full pipe. On a terminal the caller reads the output
 * itself.
 */
#include <fcntl.h>
#include <linux/capability.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "tests/support/program.h"

namespace unwrap::test {
namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// In the child, before exec: its streams, folder, rights, limits and environment. Returns false
// when one of them cannot be had.
bool Prepare(const ProgramOptions& options, const TempDir& scratch) {
  if (!options.on_terminal) {
    // Opened before the chdir and umask below, so relative paths and the modes of new files follow
    // the test's own folder and umask.
    const std::string in_path = options.stdin_path.empty() ? scratch / "stdin" : options.stdin_path;
    const std::string out_path =
        options.stdout_path.empty() ? scratch / "stdout" : options.stdout_path;
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(),
                           O_WRONLY | O_CREAT | (options.stdout_append ? O_APPEND : O_TRUNC), 0666);
    // Sharing one open file shares its offset too, so the two streams interleave instead of
    // overwriting each other.
    const int err = options.stderr_into_stdout
                        ? out
                        : ::open((scratch / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0) {
      return false;
    }
  }
  ::close_range(3, ~0u, 0);
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) return false;
  if (options.without_file_mode_bypass) {
    // Out of the bounding set, root gets neither power back when it starts the program.
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
  }
  // Before the caller's settings, so that `environment` can still set one of these again.
  if (options.without_display) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
  }
  for (const std::string& setting : options.environment) {
    // The first '=' splits: "A=b=c" sets A to "b=c", and "A=" sets it empty rather than unsetting
    // it.
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) {
      ::unsetenv(setting.c_str());
    } else if (::setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1) != 0) {
      return false;
    }
  }
  if (options.descriptors) {
    rlimit limit;
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // Lowers or raises the soft limit alone; the hard one stays as inherited. The two limits below
    // set both, so an unprivileged program cannot raise them again.
    limit.rlim_cur = static_cast<rlim_t>(*options.descriptors);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  }
  if (options.largest_file) {
    const rlimit limit{*options.largest_file, *options.largest_file};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  }
  if (options.memory) {
    const rlimit limit{*options.memory, *options.memory};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return false;
  }
  if (options.umask) ::umask(*options.umask);
  // The alarm outlives exec: a program that hangs is killed.
  ::alarm(options.timeout_seconds);
  return true;
}

}  // namespace

Program::Program(const std::vector<std::string>& argv, const ProgramOptions& options)
    : options_(options) {
  WriteBytes(scratch_ / "stdin", options.input);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  started_ = Now();
  pid_ = options.on_terminal ? ::forkpty(&terminal_, nullptr, nullptr, nullptr) : ::fork();
  if (pid_ == 0) {
    // 126 tells a failed preparation from a failed exec, 127. _exit skips the exit handlers and
    // stdio buffers copied from the test.
    if (!Prepare(options, scratch_)) ::_exit(126);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
}

Program::~Program() {
  if (pid_ > 0 && !waited_) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (terminal_ >= 0) ::close(terminal_);
}

ProgramRun Program::Wait() {
  ProgramRun run;
  int status = 0;
  if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    // The alarm set in Prepare ended it; `signal` keeps SIGALRM beside the 124.
    if (run.signal == SIGALRM) run.status = 124;
  }
  waited_ = true;
  run.seconds = Now() - started_;
  if (options_.on_terminal) return run;
  if (options_.stdout_path.empty()) run.out = ReadBytes(scratch_ / "stdout");
  if (!options_.stderr_into_stdout) run.err = ReadBytes(scratch_ / "stderr");
  return run;
}

ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
  return Program(argv, options).Wait();
}

std::vector<std::string> Traced(const std::vector<std::string>& options) {
  // -E sets the variable for the traced program, not for strace itself.
  std::vector<std::string> argv = {"/usr/bin/strace", "-f", "-E", "ASAN_OPTIONS=detect_leaks=0"};
  argv.insert(argv.end(), options.begin(), options.end());
  return argv;
}

}  // namespace unwrap::test
