/*
 * Copies argv past the program's path unchanged; nothing is refused, so `refused` stays empty.
 */
#include "cli/arguments.h"

namespace unwrap {

const char kHostOptionsHelp[] = "";

ProgramArguments GetProgramArguments(int argc, char** argv) {
  ProgramArguments arguments;
  for (int i = 1; i < argc; ++i) arguments.args.emplace_back(argv[i]);
  return arguments;
}

}  // namespace unwrap
