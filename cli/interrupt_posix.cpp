#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "cli/interrupt.h"

namespace unwrap {
namespace {

// Read by the handler, which may run on any thread, the run's readers and writers included: so
// only lock-free atomics and a buffer that is complete before it is published.
char output_path[PATH_MAX];
std::atomic<bool> have_output{false};
std::atomic<bool> bar_shown{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr char kWipe[] = "\r\033[K";

void OnInterrupt(int signal_number) {
  if (have_output.load()) ::unlink(output_path);
  if (bar_shown.load()) {
    const ssize_t ignored = ::write(2, kWipe, sizeof kWipe - 1);
    static_cast<void>(ignored);
  }
  // Dies of the same signal once the handler returns and it is no longer blocked, so that
  // whoever waits on the program sees the signal.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int s : kSignals) sigaddset(&action.sa_mask, s);
  for (const int s : kSignals) {
    struct sigaction old = {};
    // An ignored signal stays ignored: nohup and background jobs rely on it.
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

void RemoveOnInterrupt(const std::string& path) {
  have_output.store(false);
  if (path.size() >= sizeof output_path) return;
  std::memcpy(output_path, path.c_str(), path.size() + 1);
  have_output.store(true);
}

void KeepOnInterrupt() { have_output.store(false); }

void NoteBarShown(bool shown) { bar_shown.store(shown); }

}  // namespace unwrap
