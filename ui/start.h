// What the window programs' command line asks for.
#pragma once

#include <vector>

#include "runtime/cmdline.h"

namespace unwrap {

struct StartRequest {
  // The files to convert, in the order given.
  std::vector<CommandLineArgument> files;
};

// Options come before the files; "--" ends them, and the first other argument is the first
// file, as is everything after it.
StartRequest ParseStart(std::vector<CommandLineArgument> arguments);

}  // namespace unwrap
