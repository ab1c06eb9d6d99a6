// What the window programs' command line asks for.
#pragma once

#include <vector>

#include "conversion/mode.h"
#include "runtime/cmdline.h"

namespace unwrap {

struct StartRequest {
  // The window's first choice of mode.
  Mode mode = Mode::kJoinEveryLine;
  // The files to convert, in the order given.
  std::vector<CommandLineArgument> files;
  // Hand the files to a window that gathers, or be that window.
  bool one_window = false;
};

// Options come before the files: --paragraphs keeps paragraphs, --dehyphenate keeps them and
// joins the words split across a line end, --one-window where the host takes it, in any order;
// "--" ends them, and the first other argument is the first file, as is everything after it.
StartRequest ParseStart(std::vector<CommandLineArgument> arguments);

}  // namespace unwrap
