#include <unistd.h>

#include <climits>

#include "runtime/cmdline.h"
#include "runtime/paths.h"

namespace unwrap {

std::string FirstArgument(int argc, char** argv) {
  // The shell has removed the quotes already; an empty argument plays the role of a skipped
  // pair of quotes. A first "--" gives the next argument back its place as a path, also one
  // such as --help, which the program would answer.
  bool marker_seen = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == 0) continue;
    if (!marker_seen && std::string_view(argv[i]) == "--") {
      marker_seen = true;
      continue;
    }
    return argv[i];
  }
  return {};
}

std::string ExecutableName() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "unwrap";
  return ExtractFileName(std::string(buffer, static_cast<size_t>(n)));
}

}  // namespace unwrap
