/*
 * Turns the command line into a StartRequest and settles the mode that the window begins with. One
 * table of options, filtered by host, feeds the parser, the help, the manual and the lookup in
 * ModeOption, so they agree on what exists. ParseStart reports a usage error in the request
 * instead of throwing. StartMode then consults the setting that KeepMode writes, but only when no
 * option chose a mode.
 */
#include "ui/start.h"

#include <cstdio>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>

#include "runtime/shown_name.h"
#include "toolkit/application.h"
#include "toolkit/settings.h"
#include "ui/handoff.h"
#include "ui/requests.h"

namespace unwrap {
namespace {

// Options taken by the window program of some host; OnThisHost says which.
constexpr Option kOptions[] = {
    {'p', "paragraphs", "", kKeepParagraphs,
     "keep paragraphs: join the lines of each paragraph,\n"
     "quoted ones of one depth too; blank, list, tag,\n"
     "heading, rule, table, diff, header and short lines\n"
     "and indented code keep their line ends, and so does\n"
     "a sentence's end in text copied out of a PDF",
     "Start with \"Keep paragraphs\" chosen.", false},
    {0, "dehyphenate", "", kJoinSplitWords,
     "as --paragraphs, and a word split by a hyphen at a line\n"
     "end comes out whole",
     "Start with \"Keep paragraphs, join split words\" chosen, also together with\n"
     "*--paragraphs*.",
     false},
    {0, "every-line", "", kJoinEveryLine,
     "start with \"Join every line\" chosen; with --clipboard:\n"
     "join every line by the block rule, which leaves a\n"
     "text under 1000 bytes as it is",
     "Start with \"Join every line\" chosen, whatever the menu kept. With\n"
     "*--clipboard*, join by the block rule of \"Join every line\", which leaves\n"
     "a text under 1000 bytes as it is; not together with *--paragraphs* or\n"
     "*--dehyphenate*.",
     false},
    {0, "clipboard", "", kClipboard,
     "join the text on the clipboard in place, keeping\n"
     "paragraphs unless --dehyphenate or --every-line says\n"
     "otherwise, and open no window",
     "Join the text on the clipboard in place and open no window, by the rule of\n"
     "\"Keep paragraphs\" unless *--dehyphenate* or *--every-line* asks for another;\n"
     "it takes no _FILE_. On X11 the joined text stays on the clipboard after the\n"
     "command has returned: a process of its own serves it until another program\n"
     "takes the clipboard. With no text on the clipboard (nothing, or a picture)\n"
     "the error box says so, or standard error without a display; nothing\n"
     "changes, and the exit status is 1.",
     false},
    {0, "one-window", "", kOneWindow, "hand the files to the window of a start that had it too",
     "Hand the files to the window of a start that had it too, which converts\n"
     "them in turn.",
     false},
    {0, "help", "", kAskHelp, "show this help and exit",
     "Print a summary of the usage and the exit statuses, and exit.", true},
    {0, "version", "", kAskVersion, "show the version and exit", "Print the version and exit.",
     true},
};

// The menu's choice of mode is kept under this name, in the words of its options.
constexpr char kModeSetting[] = "Mode";
// StartMode reads this table from word to mode, KeepMode from mode to word. A changed word makes
// values already kept unreadable, and a mode without a row is never written, so the earlier choice
// would stay.
constexpr std::pair<Mode, const char*> kModeWords[] = {
    {Mode::kJoinEveryLine, "every-line"},
    {Mode::kParagraphs, "paragraphs"},
    {Mode::kDehyphenate, "dehyphenate"},
};

bool OnThisHost(const Option& option) {
  if (option.sets == kOneWindow) return kTakesOneWindow;
  if (option.sets == kAskHelp || option.sets == kAskVersion) return kAnswersOnTheConsole;
  return true;
}

}  // namespace

// The list is built on the first call and kept in a static, so the span stays valid after the
// return. The table's order is kept, and the help follows it.
std::span<const Option> WindowOptions() {
  static const std::vector<Option> options = [] {
    std::vector<Option> here;
    for (const Option& option : kOptions) {
      if (OnThisHost(option)) here.push_back(option);
    }
    return here;
  }();
  return options;
}

std::string WindowOptionsHelp() {
  return OptionsHelp(WindowOptions(), "what follows are files, even those that start with a dash");
}

std::string WindowManualOptions() {
  return ManualOptions(
      WindowOptions(),
      "End the options: every argument after it is a _FILE_, even one that starts\n"
      "with *-* (*unwrap -- --help* converts a file called *--help*).");
}

// Asks ModeOf with one flag set at a time, the same mapping that ParseStart uses, so the option
// returned leads back to the same mode. The result is empty when no option matches.
std::string ModeOption(Mode mode) {
  for (const Option& option : WindowOptions()) {
    if ((option.sets == kKeepParagraphs && mode == ModeOf(true, false)) ||
        (option.sets == kJoinSplitWords && mode == ModeOf(false, true)) ||
        (option.sets == kJoinEveryLine && mode == Mode::kJoinEveryLine)) {
      return "--" + std::string(option.long_name);
    }
  }
  return "";
}

StartRequest ParseStart(std::vector<CommandLineArgument> arguments) {
  std::vector<std::string> texts;
  std::vector<bool> names_only;
  for (const CommandLineArgument& argument : arguments) {
    texts.push_back(argument.text);
    // An argument with an error is marked so that the reader takes it as a file, whatever its text
    // looks like. Both vectors keep the indexes of the arguments, on which the operands below
    // rely.
    names_only.push_back(argument.error != 0);
  }
  const ReadOptions read = ReadArguments(WindowOptions(), texts, names_only);
  StartRequest request;
  request.error = read.error;
  bool paragraphs = false;
  bool dehyphenate = false;
  // Both point into read.options, which outlives them, and keep the option as typed for the
  // conflict message. The last one given wins: after -p --dehyphenate, other_mode is
  // --dehyphenate.
  const GivenOption* every_line = nullptr;
  const GivenOption* other_mode = nullptr;
  for (const GivenOption& given : read.options) {
    switch (given.option->sets) {
      case kKeepParagraphs:
        paragraphs = true;
        other_mode = &given;
        break;
      case kJoinSplitWords:
        dehyphenate = true;
        other_mode = &given;
        break;
      case kJoinEveryLine: every_line = &given; break;
      case kClipboard: request.clipboard = true; break;
      case kOneWindow: request.one_window = true; break;
      case kAskHelp: request.help = true; break;
      case kAskVersion: request.version = true; break;
    }
  }
  request.mode = ModeOf(paragraphs, dehyphenate);
  // --every-line passes no flag to ModeOf; it counts here, and so keeps StartMode from putting the
  // kept mode in its place.
  request.mode_given = paragraphs || dehyphenate || every_line != nullptr;
  // Help and version return before the conflict check, so --help -p --every-line still gets its
  // answer. The files stay empty on this path.
  if (!request.error.empty() || request.help || request.version) return request;
  if (every_line != nullptr && other_mode != nullptr) {
    request.error = "option '" + every_line->typed + "' cannot go with '" + other_mode->typed + "'";
    return request;
  }
  if (request.clipboard) {
    // The clipboard keeps its paragraphs unless the block rule is asked for.
    if (every_line == nullptr && !dehyphenate) request.mode = Mode::kParagraphs;
    if (!read.operands.empty()) {
      request.error = "option '--clipboard' takes no FILE: '" + texts[read.operands[0]] + "'";
    }
    return request;
  }
  // Moving is possible because texts holds copies and the arguments are not read again. For the
  // arguments -p a.txt, the operands are {1}: files gets a.txt and places gets 1.
  for (const size_t operand : read.operands) request.files.push_back(std::move(arguments[operand]));
  request.places = read.operands;
  return request;
}

Mode StartMode(const StartRequest& start) {
  if (start.mode_given) return start.mode;
  const std::optional<std::string> kept = ReadSetting(kModeSetting);
  for (const auto& [mode, word] : kModeWords) {
    // An empty optional equals no word, so a missing setting falls through to the default just as
    // an unknown word does.
    if (kept == word) return mode;
  }
  return start.mode;
}

void KeepMode(Mode chosen) {
  for (const auto& [mode, word] : kModeWords) {
    if (mode == chosen) WriteSetting(kModeSetting, word);
  }
}

int RefuseStart(const std::string& error, bool box) {
  const std::string after = UsageHint();
  if (box) {
    // The box gets the error and the hint as one message, without the hint's last newline.
    Application->ShowException(
        std::runtime_error(error + "\n" + after.substr(0, after.size() - 1)));
  } else {
    // The error can quote an argument as typed, so it passes through ShownName and is printed as
    // data for %s, never as the format.
    std::fprintf(stderr, "unwrap: %s\n%s", ShownName(error).c_str(), after.c_str());
  }
  return 2;
}

}  // namespace unwrap
