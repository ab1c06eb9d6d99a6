// unwrap-cli: the conversion run behind a terminal.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/interrupt.h"
#include "cli/progress.h"
#include "conversion/run.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/shown_name.h"

namespace {

constexpr char kHelp[] =
    "Usage: unwrap-cli [OPTION]... [FILE]...\n"
    "Rejoins the hard-wrapped lines of each FILE and writes the result beside it\n"
    "as _FILE. With no FILE, or when FILE is -, reads standard input and writes\n"
    "standard output.\n"
    "\n"
    "The default joins every line end (LF-only texts become one line);\n"
    "-p keeps paragraphs.\n"
    "\n"
    "  -o, --output=FILE  write the result to FILE instead (- for standard output);\n"
    "                     one input only\n"
    "  -n, --no-clobber   leave an output that exists as it is, and report it\n"
    "  -p, --paragraphs   join the lines of each paragraph; blank, indented, list,\n"
    "                     quoted, heading and rule lines keep their line ends\n"
    "      --dehyphenate  as -p, and a word split by a hyphen at a line end comes\n"
    "                     out whole\n"
    "  -q, --quiet        show no progress bar\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "  --                 end the options: every argument after it is a FILE\n";
// After the host's own options; the host's lines on interrupts follow.
constexpr char kHelpOfExit[] =
    "\n"
    "Exit status:\n"
    "  0  every FILE converted\n"
    "  1  a FILE failed, or its output existed under -n; the others still ran\n"
    "  2  a usage error\n";

// As GNU programs say who they are; the copyright as LICENSE has it.
constexpr char kVersion[] = "unwrap-cli (" UNWRAP_NAME ") " UNWRAP_VERSION "\n" UNWRAP_COPYRIGHT
                            "\n"
                            "License MIT: <https://opensource.org/licenses/MIT>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.";

// The options as GNU's getopt_long reads them, for its words on a usage error.
struct OptionName {
  char short_name;  // 0: none
  const char* long_name;
  bool takes_file;
};
constexpr OptionName kOptions[] = {
    {'o', "output", true},     {'n', "no-clobber", false}, {'p', "paragraphs", false},
    {0, "dehyphenate", false}, {'q', "quiet", false},      {'h', "help", false},
    {0, "version", false},
};

// `typed` as the user wrote the option: "-o", "--output".
std::string EmptyFile(const std::string& typed) {
  return "option '" + typed + "' is empty: an empty argument names no file";
}

// `args` as the parser takes them: an option's FILE joined to its long name ("--output=x"), so
// that a FILE that starts with - is no option; cut after --help or --version, as getopt stops
// there. A usage error in the words of getopt_long goes to `error`.
std::vector<std::string> Normalized(const std::vector<std::string>& args, std::string& error) {
  std::vector<std::string> out;
  auto named = [](auto match) -> const OptionName* {
    for (const OptionName& option : kOptions)
      if (match(option)) return &option;
    return nullptr;
  };
  auto ends_parsing = [](const OptionName& option) {
    return option.short_name == 'h' || std::string_view(option.long_name) == "version";
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      out.insert(out.end(), args.begin() + static_cast<ptrdiff_t>(i), args.end());
      break;
    }
    if (arg.starts_with("--")) {
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == arg.npos ? arg.npos : equals - 2);
      const OptionName* option = named([&](const OptionName& o) { return name == o.long_name; });
      if (option == nullptr) {
        error = "unrecognized option '" + arg + "'";
        return {};
      }
      if (option->takes_file) {
        if (equals == arg.npos && i + 1 == args.size()) {
          error = "option '--" + name + "' requires an argument";
          return {};
        }
        const std::string file = equals != arg.npos ? arg.substr(equals + 1) : args[++i];
        if (file.empty()) {
          error = EmptyFile("--" + name);
          return {};
        }
        out.push_back("--" + name + "=" + file);
        continue;
      }
      if (equals != arg.npos) {
        error = "option '--" + name + "' doesn't allow an argument";
        return {};
      }
      out.push_back(arg);
      if (ends_parsing(*option)) return out;
      continue;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      out.push_back(arg);
      continue;
    }
    for (size_t at = 1; at < arg.size(); ++at) {
      const char c = arg[at];
      const OptionName* option = named([&](const OptionName& o) { return c == o.short_name; });
      if (option == nullptr) {
        error = std::string("invalid option -- '") + c + "'";
        return {};
      }
      if (option->takes_file) {
        if (at + 1 == arg.size() && i + 1 == args.size()) {
          error = std::string("option requires an argument -- '") + c + "'";
          return {};
        }
        const std::string file = at + 1 < arg.size() ? arg.substr(at + 1) : args[++i];
        if (file.empty()) {
          error = EmptyFile(std::string{'-', c});
          return {};
        }
        out.push_back(std::string("--") + option->long_name + "=" + file);
        break;
      }
      out.push_back(std::string("-") + c);
      if (ends_parsing(*option)) return out;
    }
  }
  return out;
}

// Out of memory, as a user reads it.
constexpr char kNoMemory[] = "Not enough memory";

// Names as they come may hold control characters; the terminal and a log see them escaped.
void Report(const std::string& path, const std::string& message) {
  std::fprintf(stderr, "unwrap-cli: %s: %s\n", unwrap::ShownName(path).c_str(),
               unwrap::MessageText(message).c_str());
}

// A path that names no file gets no output: nothing is made beside a missing input, a folder,
// or a switch that the shell passed as a path. Throws the error that the path's run would end
// with; one that cannot even be looked at throws what the look met.
void LookAtInput(const std::string& path) {
  if (unwrap::FileExists(path)) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw unwrap::IoError(unwrap::kAccessDenied);
  const std::string folder = unwrap::ExtractFilePath(path);
  throw unwrap::IoError(fs::is_directory(folder.empty() ? "." : folder, ec)
                            ? unwrap::kFileNotFound
                            : unwrap::kInvalidFilename);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "unwrap-cli: %s\nTry 'unwrap-cli --help' for more information.\n",
               unwrap::ShownName(message).c_str());
  return 2;
}

// `path` ("-": standard input) into standard output.
bool ConvertToStandardOutput(const std::string& path, unwrap::Mode mode) {
  try {
    if (path != "-") LookAtInput(path);
    unwrap::File in = path == "-" ? unwrap::File::StandardInput() : unwrap::File::OpenInput(path);
    unwrap::File out = unwrap::File::StandardOutput();
    // `< a.txt >> a.txt` would read its own output back and grow without end.
    if (in.IsRegularFile() && in.SameFileAs(out)) throw unwrap::IoError(unwrap::kOutputIsInput);
    unwrap::NullHost host;
    unwrap::JoinStream(in, out, host, mode);
    in.Close();
    out.Close();
    return true;
  } catch (const std::bad_alloc&) {
    Report(path, kNoMemory);
  } catch (const std::exception& e) {
    Report(path, e.what());
  }
  return false;
}

// Standard input into the file that `output` names, which an interrupt removes as a run's.
bool ConvertStandardInputTo(const unwrap::OutputChoice& output, unwrap::Mode mode) {
  // Draws no bar: standard input has no size to go by.
  unwrap::TerminalProgress progress("-", false);
  try {
    unwrap::File in = unwrap::File::StandardInput();
    unwrap::File out = unwrap::File::CreateOutput(
        output.path, in,
        output.keep ? unwrap::File::Existing::kKept : unwrap::File::Existing::kReplaced);
    progress.OutputOpened(output.path, out.NamedByItsPath());
    // The check in CreateOutput can be raced; the open files cannot.
    if (in.SameFileAs(out)) throw unwrap::IoError(unwrap::kOutputIsInput);
    unwrap::JoinStream(in, out, progress, mode);
    in.Close();
    progress.CloseOutput(out);
    return true;
  } catch (const std::bad_alloc&) {
    Report("-", kNoMemory);
  } catch (const unwrap::IoError& e) {
    Report(unwrap::NamedInError(e, progress.MadeOutput(), "-", output.path), e.what());
  } catch (const std::exception& e) {
    Report("-", e.what());
  }
  return false;
}

bool ConvertFile(const std::string& path, const unwrap::OutputChoice& output, bool quiet,
                 unwrap::Mode mode) {
  // Where the output could not be made the input is fine, and the output is named.
  std::string named = path;
  try {
    LookAtInput(path);
    unwrap::TerminalProgress progress(path, !quiet);
    try {
      unwrap::work(path, output, progress, mode);
      return true;
    } catch (const std::bad_alloc&) {
      // Short of memory before the first write: an empty output of this run's would only
      // stand in the way of the next try.
      progress.RemoveEmptyOutput();
      throw;
    } catch (const unwrap::IoError& e) {
      named = unwrap::NamedInError(e, progress.MadeOutput(), path,
                                   output.path.empty() ? unwrap::OutputPath(path) : output.path);
      throw;
    }
  } catch (const std::bad_alloc&) {
    Report(path, kNoMemory);
  } catch (const unwrap::IoError& e) {
    // After the bar is wiped.
    Report(named, e.what());
  } catch (const std::exception& e) {
    Report(path, e.what());
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"", "unwrap-cli"};
  std::vector<std::string> files;
  bool quiet = false;
  app.set_version_flag("--version", kVersion);
  app.add_option("FILE", files);
  std::optional<std::string> output;
  app.add_option("-o,--output", output);
  bool keep = false;
  app.add_flag("-n,--no-clobber", keep);
  app.add_flag("-q,--quiet", quiet);
  bool paragraphs = false;
  bool dehyphenate = false;
  app.add_flag("-p,--paragraphs", paragraphs);
  app.add_flag("--dehyphenate", dehyphenate);
  // "/texts/book.txt" is a path; "/?" has become --help already.
  app.allow_windows_style_options(false);
  unwrap::ProgramArguments arguments = unwrap::GetProgramArguments(argc, argv);
  try {
    std::string error;
    const std::vector<std::string> args = Normalized(arguments.args, error);
    if (!error.empty()) return UsageError(error);
    // The parser takes them last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    for (const char* part : {kHelp, unwrap::kHostOptionsHelp, kHelpOfExit, unwrap::kInterruptHelp})
      std::fputs(part, stdout);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return 0;
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }
  for (const std::string& path : files) {
    if (path.empty()) return UsageError("FILE is empty: an empty argument names no file");
  }
  if (output && files.size() > 1) return UsageError("--output takes one FILE, not several");

  const unwrap::Mode mode = dehyphenate  ? unwrap::Mode::kDehyphenate
                            : paragraphs ? unwrap::Mode::kParagraphs
                                         : unwrap::Mode::kJoinEveryLine;
  unwrap::CatchInterrupts();
  if (files.empty()) files.push_back("-");
  const unwrap::OutputChoice choice{output.value_or(""), keep};
  bool all_converted = true;
  for (const std::string& path : files) {
    if (arguments.refused.contains(path) || arguments.refused.contains(choice.path)) {
      Report(arguments.refused.contains(path) ? path : choice.path,
             unwrap::IoMessage(unwrap::kInvalidFilename));
      all_converted = false;
      continue;
    }
    if (path == "-" && !choice.path.empty() && choice.path != "-") {
      all_converted = ConvertStandardInputTo(choice, mode) && all_converted;
      continue;
    }
    if (path == "-" || choice.path == "-") {
      all_converted = ConvertToStandardOutput(path, mode) && all_converted;
      continue;
    }
    all_converted = ConvertFile(path, choice, quiet, mode) && all_converted;
  }
  return all_converted ? 0 : 1;
}
