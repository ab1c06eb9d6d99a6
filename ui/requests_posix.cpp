/*
 * Compares the first argument with two fixed words and, on a match, prints the answer to standard
 * output; main then returns 0 before it parses options or looks for a display.
 */
#include <cstdio>
#include <string>

#include "ui/requests.h"

namespace unwrap {
namespace {

// Printed with fputs, which adds no newline, so the last line brings its own.
constexpr char kHelp[] =
    "Usage: unwrap [OPTION]... [FILE]...\n"
    "Rejoins the hard-wrapped lines of each FILE, in order, and writes the result\n"
    "beside it as _FILE, then closes its window about a second after the last; when\n"
    "a conversion fails, the window stays with the error box. Folders and names of\n"
    "no file are passed over. Without FILE, the window stays: its button \"Файл\"\n"
    "opens a file to convert, and files dropped on it are converted too. Its context\n"
    "menu (right click, Shift+F10 or the Menu key) chooses how its conversions join,\n"
    "and unwraps the clipboard's text. Without a display, each FILE is converted\n"
    "with no window, and an error goes to standard error.\n"
    "\n"
    "  --paragraphs   keep paragraphs: join the lines of each, keep blank, indented,\n"
    "                 list, quoted and heading lines on lines of their own\n"
    "  --dehyphenate  as --paragraphs, and a word split by a hyphen at a line end\n"
    "                 comes out whole\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "  --             what follows are files, even those that start with a dash\n"
    "\n"
    "The options come before the files and set the window's first choice.\n"
    "Exit status: 0; 1 when a FILE failed to convert; 2 without a display and\n"
    "without FILE.\n";

}  // namespace

bool AnswerRequest(int argc, char** argv) {
  // With argc at 1, argv[1] is the null that ends the list, and a std::string can't be built from
  // null.
  if (argc < 2) return false;
  const std::string first = argv[1];
  if (first == "--help") {
    std::fputs(kHelp, stdout);
  } else if (first == "--version") {
    std::printf("unwrap %s\n", UNWRAP_VERSION);
  } else {
    // Later arguments are not looked at: for "--paragraphs --help" this returns false, and
    // ParseStart then takes --help as the first file.
    return false;
  }
  return true;
}

}  // namespace unwrap
