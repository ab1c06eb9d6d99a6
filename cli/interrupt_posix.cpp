#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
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
std::atomic<bool> ending{false};
std::atomic<bool> drawing{false};
std::atomic<pid_t> drawer{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr char kWipe[] = "\r\033[K";

void OnInterrupt(int signal_number) {
  ending.store(true);
  // A drawing of the bar under way on another thread is let finish (for at most a tenth of a
  // second), so that the wipe comes after it.
  const pid_t self = ::gettid();
  for (int i = 0; i < 1000 && drawing.load() && drawer.load() != self; ++i) {
    const timespec pause = {0, 100000};
    ::nanosleep(&pause, nullptr);
  }
  if (have_output.load()) ::unlink(output_path);
  if (bar_shown.load()) {
    const ssize_t ignored = ::write(2, kWipe, sizeof kWipe - 1);
    static_cast<void>(ignored);
  }
  // Dies of the same signal at once, on this thread, so that whoever waits on the program sees
  // the signal and no other thread draws meanwhile.
  ::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
}

}  // namespace

void CatchInterrupts() {
  // A write that would pass the file-size limit then fails with EFBIG and is reported as a
  // full disk, as one that crosses it is, instead of killing the program without a word.
  ::signal(SIGXFSZ, SIG_IGN);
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

bool BeginBarDraw() {
  drawer.store(::gettid());
  drawing.store(true);
  if (!ending.load()) return true;
  drawing.store(false);
  return false;
}

void EndBarDraw() { drawing.store(false); }

}  // namespace unwrap
