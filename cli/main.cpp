// unwrap-cli: the conversion run behind a terminal.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/progress.h"
#include "conversion/run.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace {

void Report(const std::string& path, const std::exception& e) {
  std::fprintf(stderr, "unwrap-cli: %s: %s\n", path.c_str(),
               unwrap::ErrorBoxText(e.what()).c_str());
}

bool ConvertStandardStreams() {
  try {
    unwrap::File in = unwrap::File::StandardInput();
    unwrap::File out = unwrap::File::StandardOutput();
    unwrap::NullHost host;
    unwrap::JoinStream(in, out, host);
    in.Close();
    out.Close();
    return true;
  } catch (const std::exception& e) {
    Report("-", e);
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Rejoins the hard-wrapped lines of each FILE and writes the result beside it as _FILE.\n"
      "With no FILE, or when FILE is -, reads standard input and writes standard output."};
  app.set_version_flag("--version", "unwrap-cli " UNWRAP_VERSION);
  std::vector<std::string> files;
  bool quiet = false;
  app.add_option("FILE", files, "Files to convert, in order");
  app.add_flag("-q,--quiet", quiet, "Show no progress bar");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version exit with 0; a usage error with 2.
    const int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }

  if (files.empty()) files.push_back("-");
  bool all_converted = true;
  for (const std::string& path : files) {
    if (path == "-") {
      all_converted = ConvertStandardStreams() && all_converted;
      continue;
    }
    try {
      unwrap::TerminalProgress progress(path, !quiet);
      unwrap::work(path, progress);
    } catch (const std::exception& e) {
      Report(path, e);
      all_converted = false;
    }
  }
  return all_converted ? 0 : 1;
}
