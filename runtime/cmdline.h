// The command line and the program's own name.
#pragma once

#include <string>
#include <string_view>

namespace unwrap {

// Argument `index` of a Windows command line (0 is the program's path), or "" past the end.
// Runs of characters 1 to 32 separate arguments; a double quote opens a stretch, up to the next
// one or the end, in which they belong to the argument; quotes are dropped wherever they stand;
// nothing escapes anything; a pair of quotes that starts an argument is skipped.
std::string ParamStr(std::string_view command_line, int index);

// The first command-line argument of this process, or "" when there is none. On POSIX, empty
// arguments are skipped, and so is a first "--".
std::string FirstArgument(int argc, char** argv);

// The file name of the running executable.
std::string ExecutableName();

// The application title: the executable's file name up to its first full stop, every letter
// after the first in lower case.
std::string ApplicationTitle(std::string_view exe_file_name);

}  // namespace unwrap
