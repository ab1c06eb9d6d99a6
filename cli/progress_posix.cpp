#include <unistd.h>

#include "cli/progress.h"

namespace unwrap {

bool StandardErrorIsTerminal() { return ::isatty(2) == 1; }

}  // namespace unwrap
