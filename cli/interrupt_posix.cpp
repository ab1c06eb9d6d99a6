#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "cli/interrupt.h"
#include "cli/interrupt_lock.h"
#include "runtime/files.h"

namespace unwrap {

const char kInterruptHelp[] =
    "Killed by SIGINT, SIGTERM or SIGHUP, it removes the _FILE it was writing and\n"
    "dies of the same signal (a shell reports 128 + its number: 130, 143, 129).\n";

namespace {

using interrupt::bar_shown;
using interrupt::kWipe;
using interrupt::lock;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The signals taken, blocked in every thread: none of them ever interrupts a system call or
// runs a handler in the middle of the run; one thread of its own waits for them.
sigset_t caught;

// Guarded by the bar's lock, which a signal takes and never gives back.
std::string output;  // empty: nothing to remove

// The output is removed only while its name still leads to the file that the run holds locked
// (File::CreateOutput): a file that someone put there meanwhile is free, and stays. Where the
// file system keeps no locks, the name is all there is to go by.
void RemoveOutput() {
  if (output.empty()) return;
  const int fd = ::open(output.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  bool ours = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ours = errno == EWOULDBLOCK || errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP;
  }
  ::close(fd);
  if (ours) ::unlink(output.c_str());
}

void* TakeSignals(void*) {
  for (;;) {
    int number = 0;
    if (::sigwait(&caught, &number) != 0) continue;
    // Never given back: after the wipe, nothing is drawn or registered any more.
    lock.lock();
    RemoveOutput();
    if (bar_shown) {
      const ssize_t ignored = ::write(2, kWipe, sizeof kWipe - 1);
      static_cast<void>(ignored);
    }
    // Dies of the same signal, so that whoever waits on the program sees it.
    ::signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    ::_exit(128 + number);
  }
}

}  // namespace

void CatchInterrupts() {
  FailWritesPastTheFileSizeLimit();
  sigemptyset(&caught);
  for (const int s : kSignals) {
    struct sigaction old = {};
    // An ignored signal stays ignored: nohup and background jobs rely on it.
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&caught, s);
  }
  // Blocked before any other thread starts, so that every thread of the run inherits it.
  ::pthread_sigmask(SIG_BLOCK, &caught, nullptr);
  pthread_attr_t attributes;
  pthread_t thread;
  const bool made = ::pthread_attr_init(&attributes) == 0 &&
                    ::pthread_attr_setstacksize(
                        &attributes, std::max<size_t>(PTHREAD_STACK_MIN, 256 << 10)) == 0 &&
                    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                    ::pthread_create(&thread, &attributes, TakeSignals, nullptr) == 0;
  ::pthread_attr_destroy(&attributes);
  // Without a thread to take them the signals end the program as they always did.
  if (!made) ::pthread_sigmask(SIG_UNBLOCK, &caught, nullptr);
}

void RemoveOnInterrupt(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> held(lock);
  output = path;
}

void KeepOnInterrupt() {
  const std::lock_guard<std::recursive_mutex> held(lock);
  output.clear();
}

}  // namespace unwrap
