/*
 * Queries descriptor 2 afresh on each call for terminal status and width.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/progress.h"

namespace unwrap {

bool StandardErrorIsTerminal() { return ::isatty(2) == 1; }

int TerminalWidth() {
  winsize size = {};
  // The call can succeed with zero columns, which counts as unknown.
  if (::ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 0;
}

}  // namespace unwrap
