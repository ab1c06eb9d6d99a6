// A program's options, described once: the table that its parser reads, and its help and its
// man page's OPTIONS made from the same rows.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace unwrap {

struct Option {
  char short_name = 0;         // 0: none
  std::string_view long_name;  // without its dashes
  std::string_view argument;   // what it takes, as the help names it ("FILE"); "" takes none
  int sets = 0;                // the program's own number for what it sets
  // Its help, lines after the first separated by '\n'.
  std::string_view help;
  // Its paragraph in the man page's OPTIONS, in scdoc's markup, lines separated by '\n'.
  std::string_view manual;
  // Answered at once, so the reading ends there (--help, --version).
  bool answers = false;
};

struct GivenOption {
  const Option* option = nullptr;
  std::string argument;
  // The name as the user wrote it: "-o", "--output", "--out".
  std::string typed;
};

struct ReadOptions {
  std::vector<GivenOption> options;  // in the order given
  std::vector<size_t> operands;      // the indexes of the other arguments, in order
  // A usage error in the words of GNU's getopt_long; "" when there is none.
  std::string error;
};

// `args` (those after the program's path) read as GNU's getopt_long reads them: options and
// operands in any order; "--" ends the options and "-" alone is an operand; a long option may be
// shortened to a beginning of its name that no other option's shares ("--para"); short options
// may be bundled ("-qp"); an option's argument follows it in the same argument ("-oFILE",
// "--output=FILE") or as the next one, whatever that starts with; an empty argument is an
// error. The first error ends the reading, and so does an option that answers. The arguments
// whose index `operands_only` marks are operands whatever they look like.
ReadOptions ReadArguments(std::span<const Option> table, const std::vector<std::string>& args,
                          const std::vector<bool>& operands_only = {});

// The help's lines for `table`, in its order: "  -o, --output=FILE  what it does", the names in a
// column as wide as the widest, then "  --" with `end_help` when that is not empty.
std::string OptionsHelp(std::span<const Option> table, std::string_view end_help);

// The man page's entries for `table`, in scdoc's markup: "*-o*, *--output*=_FILE_", then each
// line of its paragraph after a tab, then an empty line; "*--*" with `end_manual` last.
std::string ManualOptions(std::span<const Option> table, std::string_view end_manual);

}  // namespace unwrap
