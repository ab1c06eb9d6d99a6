// The program's arguments as its host's users write them.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace unwrap {

// The help's lines for the options that only this host's users write ("" where there are none).
extern const char kHostOptionsHelp[];

struct ProgramArguments {
  std::vector<std::string> args;  // after the program's own path, in order
  // Those of `args` that stand for a name the system could not hand over exactly; each is
  // refused as "Invalid filename." where it would be converted.
  std::set<std::string> refused;
};

// On POSIX, argv as the shell made it. On Windows, the system's wide command line split by the
// C run-time's rules and put in the 8-bit code page; `/?` (before `--`) asks for the help; an
// unquoted argument with `*` or `?` in its name stands for the files of its folder that match,
// in name order, or for itself when none does (a match that starts with `-` gets `.\` in
// front, so that it is a path, never an option); a name the code page cannot hold exactly is
// shown with its default characters and refused.
ProgramArguments GetProgramArguments(int argc, char** argv);

}  // namespace unwrap
