/*
 * Reads a command line against a table of options, and makes the help and the manual's entries
 * from that same table. ReadArguments walks the arguments once, sorting them into options and
 * operand indexes, and stops at the first error or answering option with what it had read so far.
 * The two text makers share no state with it: each turns a row into its names and then lays out
 * the row's text line by line.
 */
#include "runtime/options.h"

#include <algorithm>

namespace unwrap {
namespace {

// Changes ASCII letters only, whatever the locale. It turns the table's "FILE" into the "file"
// that ends the message for an empty argument.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// An argument given empty names nothing: "" would be the current folder to some calls.
std::string EmptyArgument(const GivenOption& given) {
  return "option '" + given.typed + "' is empty: an empty argument names no " +
         Lowered(given.option->argument);
}

// The names of `option` as the help shows them: "-o, --output=FILE", "    --quiet".
std::string NamesOf(const Option& option) {
  // A missing short name is made up in spaces, so that long names line up: "-o, --" and "    --"
  // are both six characters.
  std::string names = option.short_name != 0 ? std::string{'-', option.short_name} : "  ";
  if (!option.long_name.empty()) {
    names += option.short_name != 0 ? ", --" : "  --";
    names += option.long_name;
    if (!option.argument.empty()) names.append("=").append(option.argument);
  } else if (!option.argument.empty()) {
    names.append(" ").append(option.argument);
  }
  return names;
}

// The names of `option` as the man page shows them: "*-o*, *--output*=_FILE_".
std::string ManualNamesOf(const Option& option) {
  std::string names;
  if (option.short_name != 0) names.append("*-").append(1, option.short_name).append("*");
  if (!option.long_name.empty()) {
    names.append(names.empty() ? "" : ", ").append("*--").append(option.long_name).append("*");
  }
  if (!option.argument.empty()) {
    names.append(option.long_name.empty() ? " " : "=").append("_").append(option.argument);
    names.append("_");
  }
  return names;
}

std::string ManualEntry(const std::string& names, std::string_view text) {
  std::string entry = names + "\n";
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    // On the last line `end` is npos, and substr cuts the oversized count down to what is left.
    // The text "A\nB" becomes a tabbed line for A, one for B, and then the empty line that closes
    // the entry.
    entry.append("\t").append(text.substr(start, end - start)).push_back('\n');
    if (end == text.npos) break;
    start = end + 1;
  }
  return entry + "\n";
}

}  // namespace

// The options returned point into `table`, which must outlive them. The index `i` is shared with
// take_argument, which moves it on when an option uses up the following argument.
ReadOptions ReadArguments(std::span<const Option> table, const std::vector<std::string>& args,
                          const std::vector<bool>& operands_only) {
  ReadOptions read;
  // Takes `given`'s argument from `attached` or else from the next argument; false on an error.
  auto take_argument = [&](GivenOption& given, const std::string* attached, size_t& i) {
    // A null `attached` means that no argument was joined on, so the next one is taken. A joined
    // but empty one, as in "--output=", is not null and ends in the error for empty arguments
    // instead.
    if (attached == nullptr) {
      if (i + 1 == args.size()) {
        read.error =
            given.typed.starts_with("--")
                ? "option '--" + std::string(given.option->long_name) + "' requires an argument"
                : std::string("option requires an argument -- '") + given.option->short_name + "'";
        return false;
      }
      // `i` is the caller's loop index, so the argument taken here is not read again as an option
      // or operand.
      given.argument = args[++i];
    } else {
      given.argument = *attached;
    }
    if (given.argument.empty()) {
      read.error = EmptyArgument(given);
      return false;
    }
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // `operands_only` may be shorter than `args`; indexes past its end are unmarked. The size test
    // makes operands of both "" and "-".
    if ((i < operands_only.size() && operands_only[i]) || arg.size() < 2 || arg[0] != '-') {
      read.operands.push_back(i);
      continue;
    }
    if (arg == "--") {
      for (++i; i < args.size(); ++i) read.operands.push_back(i);
      break;
    }
    if (arg.starts_with("--")) {
      const size_t equals = arg.find('=');
      // For "--output=a" the "=" is at 8, so six characters from 2 on give "output".
      const std::string name = arg.substr(2, equals == arg.npos ? arg.npos : equals - 2);
      // The option of that name, else the one whose name it begins, as getopt_long takes them.
      const Option* found = nullptr;
      std::vector<const Option*> begun;
      for (const Option& option : table) {
        // "--=x" leaves an empty name, which every long name begins with. Skipping it makes that
        // an unrecognized option and not an ambiguous one.
        if (name.empty() || option.long_name.empty()) continue;
        if (option.long_name == name) {
          // An exact name wins even when longer names begin with it, and whatever `begun` has
          // gathered by then is ignored.
          found = &option;
          break;
        }
        if (option.long_name.starts_with(name)) begun.push_back(&option);
      }
      if (found == nullptr && begun.size() > 1) {
        read.error = "option '" + arg + "' is ambiguous; possibilities:";
        for (const Option* option : begun) {
          read.error.append(" '--").append(option->long_name).append("'");
        }
        return read;
      }
      if (found == nullptr && begun.size() == 1) found = begun.front();
      if (found == nullptr) {
        read.error = "unrecognized option '" + arg + "'";
        return read;
      }
      // GNU's own words name the option in full; `typed` keeps what was written.
      GivenOption given{found, "", "--" + name};
      if (!found->argument.empty()) {
        const std::string attached = equals == arg.npos ? "" : arg.substr(equals + 1);
        if (!take_argument(given, equals == arg.npos ? nullptr : &attached, i)) return read;
      } else if (equals != arg.npos) {
        // Any "=" is refused here, even with nothing after it, as in "--quiet=".
        read.error = "option '--" + std::string(found->long_name) + "' doesn't allow an argument";
        return read;
      }
      read.options.push_back(std::move(given));
      if (found->answers) return read;
      continue;
    }
    for (size_t at = 1; at < arg.size(); ++at) {
      const char c = arg[at];
      const auto found = std::find_if(table.begin(), table.end(),
                                      [&](const Option& o) { return o.short_name == c; });
      if (found == table.end()) {
        read.error = std::string("invalid option -- '") + c + "'";
        return read;
      }
      GivenOption given{&*found, "", std::string{'-', c}};
      if (!found->argument.empty()) {
        // The rest of the word is the argument, whatever it holds: "-qoFILE" gives "FILE" to -o,
        // and "-o=FILE" gives it "=FILE". With nothing left, a null pointer sends take_argument to
        // the next argument.
        const std::string attached = arg.substr(at + 1);
        if (!take_argument(given, at + 1 < arg.size() ? &attached : nullptr, i)) return read;
        read.options.push_back(std::move(given));
        if (found->answers) return read;
        // The rest of this word was the argument, or was empty, so no bundled letters remain to
        // read.
        break;
      }
      read.options.push_back(std::move(given));
      // Letters bundled after an answering option are not looked at, so an unknown one there
      // raises no error.
      if (found->answers) return read;
    }
  }
  return read;
}

std::string OptionsHelp(std::span<const Option> table, std::string_view end_help) {
  // Starts at the size of "--" when that row will be shown. The width must cover each row's names,
  // since the padding below is an unsigned subtraction that would wrap round for a longer one.
  size_t width = end_help.empty() ? 0 : 2;
  for (const Option& option : table) width = std::max(width, NamesOf(option).size());
  std::string help;
  auto row = [&](const std::string& names, std::string_view text) {
    help += "  " + names;
    help.append(width + 2 - names.size(), ' ');
    for (size_t start = 0;;) {
      const size_t end = text.find('\n', start);
      help.append(text.substr(start, end - start)).push_back('\n');
      if (end == text.npos) break;
      // Later lines start under the first line's text: two spaces before the names and two after
      // the column. With a widest name of 17, both begin after 21 characters.
      help.append(width + 4, ' ');
      start = end + 1;
    }
  };
  for (const Option& option : table) row(NamesOf(option), option.help);
  if (!end_help.empty()) row("--", end_help);
  return help;
}

std::string ManualOptions(std::span<const Option> table, std::string_view end_manual) {
  std::string manual;
  for (const Option& option : table) manual += ManualEntry(ManualNamesOf(option), option.manual);
  if (!end_manual.empty()) manual += ManualEntry("*--*", end_manual);
  return manual;
}

}  // namespace unwrap
