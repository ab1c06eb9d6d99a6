/*
 * Takes the arguments from argv as already split, and the executable's name from the link
 * /proc/self/exe.
 */
#include <unistd.h>

#include <climits>

#include "runtime/cmdline.h"
#include "runtime/paths.h"

namespace unwrap {

std::vector<CommandLineArgument> CommandLineArguments(int argc, char** argv) {
  std::vector<CommandLineArgument> arguments;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != 0) arguments.push_back({.text = argv[i]});
  }
  return arguments;
}

std::string ExecutableName() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // Falls back to a fixed name when the link cannot be read; readlink adds no terminating zero,
  // hence the explicit length below.
  if (n <= 0) return "unwrap";
  return ExtractFileName(std::string(buffer, static_cast<size_t>(n)));
}

}  // namespace unwrap
