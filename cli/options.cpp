#include "cli/options.h"

namespace unwrap {
namespace {

constexpr Option kOptions[] = {
    {'o', "output", "FILE", kOutputFile,
     "write the result to FILE instead (- for standard output);\n"
     "one input only",
     "Write the result of the one input to _FILE_ instead of beside the input\n"
     "as *\\_*_NAME_; *-* writes standard output. It is created or replaced as\n"
     "*\\_*_NAME_ is, and refused in the same way when it leads back to the input.\n"
     "It takes a single input: a _FILE_, or standard input (none or *-*).",
     false},
    {'n', "no-clobber", "", kNoClobber, "leave an output that exists as it is, and report it",
     "Leave an output that already exists as it is (also a symbolic link, even a\n"
     "dangling one, or a device): it is reported as *File exists.* and counts as\n"
     "a failure, and the next _FILE_ still runs. Standard output is written\n"
     "whatever it is.",
     false},
    {'p', "paragraphs", "", kParagraphs,
     "join the lines of each paragraph; blank, indented, list,\n"
     "quoted, heading and rule lines keep their line ends",
     "Join only the lines inside each paragraph: blank, indented, quoted, list,\n"
     "heading and rule lines keep their line ends (see *PARAGRAPHS*).",
     false},
    {0, "dehyphenate", "", kDehyphenate,
     "as -p, and a word split by a hyphen at a line end comes\n"
     "out whole",
     "As *-p*, and a word split by a hyphen at a line end comes out whole.", false},
    {'q', "quiet", "", kQuiet, "show no progress bar", "Show no progress bar.", false},
    {'h', "help", "", kHelp, "show this help and exit",
     "Print a summary of the usage and the exit statuses, and exit.", true},
    {0, "version", "", kVersion, "show the version and exit", "Print the version and exit.", true},
};

}  // namespace

std::span<const Option> CliOptions() { return kOptions; }

std::string CliOptionsHelp() {
  return OptionsHelp(kOptions, "end the options: every argument after it is a FILE");
}

std::string CliManualOptions() {
  return ManualOptions(kOptions,
                       "End the options: every later argument is a _FILE_, even one that starts\n"
                       "with *-*.");
}

}  // namespace unwrap
