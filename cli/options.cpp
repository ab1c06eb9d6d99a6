/*
 * Holds the one table of command-line options and hands it out in three forms: as raw rows, as
 * help text and as manual entries. The table is constant and private to its namespace, so callers
 * reach it only through the three functions at the end, which keep no state and can be called in
 * any order. Both text builders pass the same rows on to a shared formatter and add the wording
 * for the bare "--", which has no row of its own. A row added or changed here therefore shows in
 * all three forms at once.
 */
#include "cli/options.h"

namespace unwrap {
namespace {

// Each row gives the short letter, long name, value name, CliOption id, help text, manual text and
// a flag that is true only for help and version. A letter of 0 means a long form only, as for
// dehyphenate; an empty value name marks an option without a value, so only output names one. The
// two texts are separate strings that nothing compares: a change in behaviour has to be written
// into both. Limits such as -i excluding -o and -n stand here only as prose, with no field to
// carry them.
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
    {'i', "in-place", "", kInPlace,
     "replace each FILE by its result once complete, keeping its\n"
     "permissions, and its owner and group where allowed; a FILE\n"
     "of several hard links, or no regular file, is left alone",
     "Replace each _FILE_ by its result instead of writing *\\_*_NAME_. The result\n"
     "is written beside it under a hidden temporary name (*.*_NAME_*.*_XXXXXX_),\n"
     "written through to the disk, and renamed over _FILE_ only once complete: an\n"
     "interrupt, a full disk or any other failure leaves _FILE_ as it was and\n"
     "removes the temporary (SIGKILL or a crash may leave the temporary, never a\n"
     "part of the text under _FILE_). While it is written, the temporary is open to\n"
     "nobody whom _FILE_ keeps out. The result gets _FILE_'s permission bits (and\n"
     "its ACL), its owner and group where the user may set them (otherwise the\n"
     "user's own, with no set-ID bit, and a group of the user's gets only what\n"
     "_FILE_ granted its group and others alike), and its creation time and\n"
     "attributes on Windows. A symbolic link is followed: the file it leads to is\n"
     "replaced, and the link stays. A file of several names (hard links) is\n"
     "refused, since the other names would keep the old text; so is anything but\n"
     "a regular file (a FIFO, a device), and a file changed during the run. Each\n"
     "refusal leaves the file as it is, is reported, and counts as a failure.\n"
     "Standard input, *-o* and *-n* do not go with *-i*: a usage error.",
     false},
    {'k', "keep-date", "", kKeepDate, "with -i, keep each FILE's modification and access times",
     "With *-i*, give the result _FILE_'s modification and access times.", false},
    {'p', "paragraphs", "", kParagraphs,
     "join the lines of each paragraph, quoted ones of one\n"
     "depth too, by the same rules past their marks (> a,\n"
     "> b give > a b); blank, list, tag, heading, rule,\n"
     "table (alpha   1 over beta    22), diff, header and\n"
     "short lines and indented code (a line past the width\n"
     "with a blank before it) keep their line ends, and so\n"
     "does a sentence's end in text copied out of a PDF (in\n"
     "a text filled greedily, short is any line that the\n"
     "next word would have fitted after, as in a list of\n"
     "settings)",
     "Join only the lines inside each paragraph, quoted ones of one depth too, by\n"
     "the same rules past their marks (*> a*, *> b* give *> a b*): blank, list,\n"
     "tag, heading, rule, table (*alpha   1* over *beta    22*), diff, header and\n"
     "short lines and indented code (an indented line past the text's width that a\n"
     "wrapper would have broken) keep their line ends, and so does a sentence's end\n"
     "in text copied out of a PDF; in a text filled greedily, any line after which\n"
     "the next line's first word would have fitted keeps its end (see\n"
     "*PARAGRAPHS*).",
     false},
    {0, "dehyphenate", "", kDehyphenate,
     "as -p, and a word split by a hyphen at a line end comes\n"
     "out whole; a hyphen that the text writes in that word\n"
     "elsewhere stays",
     "As *-p*, and a word split by a hyphen at a line end comes out whole; a hyphen\n"
     "that the text writes in that word elsewhere stays (see *PARAGRAPHS*).",
     false},
    {'q', "quiet", "", kQuiet, "show no progress bar", "Show no progress bar.", false},
    {'h', "help", "", kHelp, "show this help and exit",
     "Print a summary of the usage and the exit statuses, and exit.", true},
    {0, "version", "", kVersion, "show the version and exit", "Print the version and exit.", true},
};

}  // namespace

// The span points at the static table and copies nothing, so it stays valid for the whole program
// and the caller has nothing to free.
std::span<const Option> CliOptions() { return kOptions; }

std::string CliOptionsHelp() {
  // The text for "--" goes in as an argument because a row would need an id, and CliOption has
  // none for it.
  return OptionsHelp(kOptions, "end the options: every argument after it is a FILE");
}

// Works as CliOptionsHelp does, but its "--" text carries the marks of the manual column: _FILE_
// and *-*, where the help has a plain FILE.
std::string CliManualOptions() {
  return ManualOptions(kOptions,
                       "End the options: every later argument is a _FILE_, even one that starts\n"
                       "with *-*.");
}

}  // namespace unwrap
