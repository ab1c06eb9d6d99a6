// The command line and the program's own name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace unwrap {

// Argument `index` of a Windows command line (0 is the program's path), or "" past the end.
// Runs of characters 1 to 32 separate arguments; a double quote opens a stretch, up to the next
// one or the end, in which they belong to the argument; quotes are dropped wherever they stand;
// nothing escapes anything; a pair of quotes that starts an argument is skipped.
std::string ParamStr(std::string_view command_line, int index);
// The same for the system's wide command line, which holds every name exactly.
std::wstring ParamStr(std::wstring_view command_line, int index);
// Every argument after the program's path, as ParamStr gives them one by one, up to the first
// empty one, which only the end of the line gives.
std::vector<std::string> ParamStrs(std::string_view command_line);
std::vector<std::wstring> ParamStrs(std::wstring_view command_line);

// One argument as a console program's start-up splits its command line.
template <class Char>
struct SplitArgument {
  std::basic_string<Char> text;
  bool quoted = false;  // a quote opened a stretch of it, which keeps wildcards literal
};
// The arguments after the program's path, by the C run-time's rules: blanks and tabs separate
// them; a double quote opens or closes a stretch in which they do not; 2n backslashes before a
// quote give n and the quote acts, 2n+1 give n and a literal quote; inside a stretch two quotes
// give one; other backslashes stand as they are. The path itself ends at its first blank or,
// when it starts with a quote, at the next quote.
std::vector<SplitArgument<char>> SplitArguments(std::string_view command_line);
std::vector<SplitArgument<wchar_t>> SplitArguments(std::wstring_view command_line);

// One argument of this process's command line, after the program's path.
struct CommandLineArgument {
  std::string text;
  // Nonzero when the argument cannot stand for a name: on Windows, kInvalidFilename for one
  // that the 8-bit code page cannot hold exactly.
  int error = 0;
  bool operator==(const CommandLineArgument&) const = default;
};
// The arguments of this process after the program's path, in order. On POSIX as the shell
// gave them, empty ones skipped (they play the role of a skipped pair of quotes); on Windows as
// ParamStr splits the system's wide command line.
std::vector<CommandLineArgument> CommandLineArguments(int argc, char** argv);

// The file name of the running executable.
std::string ExecutableName();

// The application title: the executable's file name up to its first full stop, every letter
// after the first in lower case.
std::string ApplicationTitle(std::string_view exe_file_name);

}  // namespace unwrap
