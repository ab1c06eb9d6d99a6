// unwrap-cli: the conversion run behind a terminal.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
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
    "Rejoins the hard-wrapped lines of each FILE and writes the result beside it as _FILE.\n"
    "With no FILE, or when FILE is -, reads standard input and writes standard output.\n"
    "\n"
    "The default joins every line end (LF-only texts become one line); -p keeps paragraphs.\n"
    "\n"
    "  -p, --paragraphs   join the lines of each paragraph; blank, indented, list, quoted,\n"
    "                     heading and rule lines keep their line ends\n"
    "      --dehyphenate  as -p, and a word split by a hyphen at a line end comes out whole\n"
    "  -q, --quiet        show no progress bar\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "  --                 end the options: every argument after it is a FILE\n";
// After the host's own options; the host's lines on interrupts follow.
constexpr char kHelpOfExit[] =
    "\n"
    "Exit status:\n"
    "  0  every FILE converted\n"
    "  1  a FILE failed; the others still ran\n"
    "  2  a usage error\n";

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

bool ConvertStandardStreams(unwrap::Mode mode) {
  try {
    unwrap::File in = unwrap::File::StandardInput();
    unwrap::File out = unwrap::File::StandardOutput();
    // `< a.txt >> a.txt` would read its own output back and grow without end.
    if (in.IsRegularFile() && in.SameFileAs(out)) throw unwrap::IoError(unwrap::kOutputIsInput);
    unwrap::NullHost host;
    unwrap::JoinStream(in, out, host, mode);
    in.Close();
    out.Close();
    return true;
  } catch (const std::bad_alloc&) {
    Report("-", kNoMemory);
  } catch (const std::exception& e) {
    Report("-", e.what());
  }
  return false;
}

bool ConvertFile(const std::string& path, bool quiet, unwrap::Mode mode) {
  try {
    LookAtInput(path);
    unwrap::TerminalProgress progress(path, !quiet);
    try {
      unwrap::work(path, progress, mode);
      return true;
    } catch (const std::bad_alloc&) {
      // Short of memory before the first write: an empty output of this run's would only
      // stand in the way of the next try.
      progress.RemoveEmptyOutput();
      throw;
    }
  } catch (const std::bad_alloc&) {
    Report(path, kNoMemory);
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
  app.set_version_flag("--version", "unwrap-cli " UNWRAP_VERSION);
  app.add_option("FILE", files);
  app.add_flag("-q,--quiet", quiet);
  bool paragraphs = false;
  bool dehyphenate = false;
  app.add_flag("-p,--paragraphs", paragraphs);
  app.add_flag("--dehyphenate", dehyphenate);
  // "/texts/book.txt" is a path; "/?" has become --help already.
  app.allow_windows_style_options(false);
  unwrap::ProgramArguments arguments = unwrap::GetProgramArguments(argc, argv);
  try {
    // The parser takes them last first.
    std::vector<std::string> reversed(arguments.args.rbegin(), arguments.args.rend());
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

  const unwrap::Mode mode = dehyphenate  ? unwrap::Mode::kDehyphenate
                            : paragraphs ? unwrap::Mode::kParagraphs
                                         : unwrap::Mode::kJoinEveryLine;
  unwrap::CatchInterrupts();
  if (files.empty()) files.push_back("-");
  bool all_converted = true;
  for (const std::string& path : files) {
    if (path == "-") {
      all_converted = ConvertStandardStreams(mode) && all_converted;
      continue;
    }
    if (arguments.refused.contains(path)) {
      Report(path, unwrap::IoMessage(unwrap::kInvalidFilename));
      all_converted = false;
      continue;
    }
    all_converted = ConvertFile(path, quiet, mode) && all_converted;
  }
  return all_converted ? 0 : 1;
}
