// On X11 a selection lives only as long as its owner, so the joined text is owned by a process
// of its own that serves it in the background until another program takes the clipboard, as
// xclip does; the command returns once that process owns it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "runtime/cmdline.h"
#include "toolkit/application.h"
#include "toolkit/clipboard.h"
#include "ui/clipboard_command.h"

namespace unwrap {

namespace {

// The process that joins and then serves; it says 0 through `ready` once it owns the joined
// text, or ends with the command's status. Returns that status when the serving is over.
int JoinAndServe(Mode mode, int& argc, char** argv, int ready) {
  const TClipboard::Route route = TClipboard::ForNoWindow();
  if (!Application->Initialize(argc, argv)) {
    std::fprintf(stderr, "unwrap: no display, so no clipboard to unwrap\n");
    return 1;
  }
  if (route == TClipboard::kNoSeat) {
    // A compositor with no seat has no input either: a box there could never be closed.
    std::fprintf(stderr, "unwrap: the desktop has no seat, so no clipboard to unwrap\n");
    return 1;
  }
  Application->SetTitle(ApplicationTitle(ExecutableName()));
  if (route == TClipboard::kNoFocus) {
    Application->ShowException(
        std::runtime_error("The desktop gave the program no way to the clipboard: it lets only "
                           "a window with the focus reach it, and gave its window no focus."));
    return 1;
  }
  if (const int status = JoinClipboardOrSay(mode); status != 0) return status;
  if (ready >= 0) {
    // Whoever waits on the command's streams (a pipe, a terminal) is done with it now.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      for (int stream = 0; stream < 3; ++stream) ::dup2(null, stream);
      ::close(null);
    }
    const unsigned char joined = 0;
    while (::write(ready, &joined, 1) < 0 && errno == EINTR) {
    }
    ::close(ready);
  }
  Clipboard()->KeepUntilTaken();
  return 0;
}

}  // namespace

int UnwrapClipboardCommand(Mode mode, int& argc, char** argv) {
  // Forked before any connection to the display is made, which a child could not share.
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return JoinAndServe(mode, argc, argv, -1);
  const pid_t server = ::fork();
  if (server < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return JoinAndServe(mode, argc, argv, -1);
  }
  if (server == 0) {
    ::close(ready[0]);
    // Out of the terminal's session, which may close while the text is still to be pasted.
    ::setsid();
    return JoinAndServe(mode, argc, argv, ready[1]);
  }
  ::close(ready[1]);
  unsigned char said = 0;
  ssize_t got = 0;
  while ((got = ::read(ready[0], &said, 1)) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  if (got == 1) return said;
  // It ended without owning the joined text: its status is the command's.
  int status = 0;
  while (::waitpid(server, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace unwrap
