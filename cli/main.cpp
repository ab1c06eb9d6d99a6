// unwrap-cli: the conversion run behind a terminal.
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "conversion/run.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/shown_name.h"

namespace {

// Before the options' lines.
constexpr char kHelpStart[] =
    "Usage: unwrap-cli [OPTION]... [FILE]...\n"
    "Rejoins the hard-wrapped lines of each FILE and writes the result beside it\n"
    "as _FILE. With no FILE, or when FILE is -, reads standard input and writes\n"
    "standard output.\n"
    "\n"
    "The default joins every line end (LF-only texts become one line);\n"
    "-p keeps paragraphs.\n"
    "\n";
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
      unwrap::JoinFile(path, output, progress, mode);
      return true;
    } catch (const std::bad_alloc&) {
      // Short of memory before the first write: an empty output of this run's would only
      // stand in the way of the next try.
      progress.RemoveEmptyOutput();
      throw;
    } catch (const unwrap::IoError& e) {
      // In place, the temporary is no name of the user's: the file is what is named.
      if (!output.in_place) {
        named = unwrap::NamedInError(e, progress.MadeOutput(), path,
                                     output.path.empty() ? unwrap::OutputPath(path) : output.path);
      }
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
  const unwrap::ProgramArguments arguments = unwrap::GetProgramArguments(argc, argv);
  const unwrap::ReadOptions read = unwrap::ReadArguments(unwrap::CliOptions(), arguments.args);
  if (!read.error.empty()) return UsageError(read.error);
  std::optional<std::string> output;
  bool keep = false, quiet = false, paragraphs = false, dehyphenate = false;
  bool in_place = false, keep_date = false;
  for (const unwrap::GivenOption& given : read.options) {
    switch (given.option->sets) {
      case unwrap::kOutputFile: output = given.argument; break;
      case unwrap::kNoClobber: keep = true; break;
      case unwrap::kInPlace: in_place = true; break;
      case unwrap::kKeepDate: keep_date = true; break;
      case unwrap::kParagraphs: paragraphs = true; break;
      case unwrap::kDehyphenate: dehyphenate = true; break;
      case unwrap::kQuiet: quiet = true; break;
      case unwrap::kHelp:
        for (const std::string& part :
             {std::string(kHelpStart), unwrap::CliOptionsHelp(),
              std::string(unwrap::kHostOptionsHelp), std::string(kHelpOfExit),
              std::string(unwrap::kInterruptHelp)})
          std::fputs(part.c_str(), stdout);
        return 0;
      case unwrap::kVersion: std::printf("%s\n", kVersion); return 0;
    }
  }
  std::vector<std::string> files;
  for (const size_t operand : read.operands) files.push_back(arguments.args[operand]);
  for (const std::string& path : files) {
    if (path.empty()) return UsageError("FILE is empty: an empty argument names no file");
  }
  if (output && files.size() > 1) return UsageError("--output takes one FILE, not several");
  if (in_place && output) return UsageError("--in-place writes no other FILE: drop --output");
  // -n keeps an output that exists, and the input that -i replaces always does.
  if (in_place && keep) return UsageError("--in-place replaces each FILE: drop --no-clobber");
  if (keep_date && !in_place) return UsageError("--keep-date goes with --in-place");
  for (const std::string& path : files) {
    if (in_place && path == "-") return UsageError("--in-place takes no standard input");
  }
  if (in_place && files.empty()) return UsageError("--in-place needs a FILE to replace");

  const unwrap::Mode mode = unwrap::ModeOf(paragraphs, dehyphenate);
  unwrap::CatchInterrupts();
  if (files.empty()) files.push_back("-");
  const unwrap::OutputChoice choice{output.value_or(""), keep, in_place, keep_date};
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
