// What the window programs' command line asks for.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "conversion/mode.h"
#include "runtime/cmdline.h"
#include "runtime/options.h"

namespace unwrap {

// What the window programs' options set.
enum StartOption : int {
  kKeepParagraphs,
  kJoinSplitWords,
  kJoinEveryLine,
  kClipboard,
  kOneWindow,
  kAskHelp,
  kAskVersion
};

// The options of this host's window program, in the help's order: -p/--paragraphs,
// --dehyphenate, --every-line, --clipboard, --one-window where the host takes it, --help and
// --version where it has a console to answer on.
std::span<const Option> WindowOptions();
// Their lines in the help, "--" last.
std::string WindowOptionsHelp();
// Their entries in the man page's OPTIONS.
std::string WindowManualOptions();

struct StartRequest {
  // The window's first choice of mode.
  Mode mode = Mode::kJoinEveryLine;
  // Whether an option chose it; else the window takes the choice kept from its last start.
  bool mode_given = false;
  // The files to convert, in the order given.
  std::vector<CommandLineArgument> files;
  // Where each of them stands among the arguments, which options may come between.
  std::vector<size_t> places;
  // Join the clipboard's text in place, with no window; `files` is empty then.
  bool clipboard = false;
  // Hand the files to a window that gathers, or be that window.
  bool one_window = false;
  // --help or --version, answered instead of a start.
  bool help = false;
  bool version = false;
  // A usage error in the words of GNU's getopt_long: the start converts nothing.
  std::string error;
};

// The arguments read as GNU programs read theirs: the options in any order before "--", every
// other argument a file, as is everything after "--" and every argument that cannot stand for
// a name; an argument that starts with "-" and is no option of the program is an error.
StartRequest ParseStart(std::vector<CommandLineArgument> arguments);

// The option that makes `mode` the first choice, as ParseStart reads it back ("--paragraphs");
// "--every-line" for the default, which a start with no option takes only when nothing is kept.
std::string ModeOption(Mode mode);

// The window's first mode: the one that the options of `start` chose, else the one last chosen
// in the menu and kept (KeepMode), else the default. A kept value that names no mode, an older
// or a damaged one, counts as none.
Mode StartMode(const StartRequest& start);
// Keeps `mode` for the starts to come.
void KeepMode(Mode mode);

// Says the usage error `error` as the window programs do: in the error box when `box`, else on
// standard error after "unwrap: "; where the program has a --help it is named, elsewhere the
// options are listed. The exit status of such a start, 2.
int RefuseStart(const std::string& error, bool box);

}  // namespace unwrap
