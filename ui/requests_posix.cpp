/*
 * Prints the help or the version on standard output when the start asked for one, the help first
 * if both are set. The help puts two fixed texts around the list from WindowOptionsHelp, so an
 * option added to the table in start.cpp shows up here without a change.
 */
#include <cstdio>
#include <string>

#include "ui/requests.h"

namespace unwrap {

// The header's extern gives this const external linkage; start.cpp reads it to keep --help and
// --version in the option list.
const bool kAnswersOnTheConsole = true;

namespace {

constexpr char kHelpStart[] =
    "Usage: unwrap [OPTION]... [FILE]...\n"
    "  or:  unwrap --clipboard [--dehyphenate|--every-line]\n"
    "Rejoins the hard-wrapped lines of each FILE, in order, and writes the result\n"
    "beside it as _FILE, then closes its window about a second after the last; when\n"
    "a conversion fails, the window stays with the error box. Folders and names of\n"
    "no file are passed over. Without FILE, the window stays: its button \"Файл\"\n"
    "opens a file to convert, and files dropped on it are converted too. Its context\n"
    "menu (right click, Shift+F10 or the Menu key) chooses how its conversions join,\n"
    "and unwraps the clipboard's text. Without a display, each FILE is converted\n"
    "with no window, and an error goes to standard error. With --clipboard, the\n"
    "clipboard's text is joined in place with no window.\n"
    "\n";
constexpr char kHelpEnd[] =
    "\n"
    "The options set the window's first choice.\n"
    "Exit status: 0; 1 when a FILE failed to convert, or --clipboard found no text\n"
    "or no display; 2 on a usage error, and\n"
    "without a display and without FILE.\n";

}  // namespace

bool AnswerRequest(const StartRequest& start) {
  if (start.help) {
    std::fputs(kHelpStart, stdout);
    std::fputs(WindowOptionsHelp().c_str(), stdout);
    std::fputs(kHelpEnd, stdout);
  } else if (start.version) {
    std::printf("unwrap %s\n", UNWRAP_VERSION);
  } else {
    return false;
  }
  return true;
}

// RefuseStart cuts the last character for its error box, so the hint has to end in a newline.
std::string UsageHint() { return "Try 'unwrap --help' for more information.\n"; }

}  // namespace unwrap
