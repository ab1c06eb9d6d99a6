// The program's entry: the application, its one window, the event loop.
#include <cstdio>

#include "conversion/run.h"
#include "runtime/cmdline.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/shown_name.h"
#include "toolkit/application.h"
#include "ui/Unit1.h"

namespace {

// Without a display the start-up conversion still runs, and nothing waits on a box that
// nobody could see.
int RunWithoutDisplay(int argc, char** argv) {
  std::string path;
  try {
    path = unwrap::FirstArgument(argc, argv);
    if (path.empty()) {
      std::fprintf(stderr, "unwrap: no display to open the window on; give a FILE to convert\n");
      return 2;
    }
    if (!unwrap::FileExists(path)) return 0;
    unwrap::NullHost host;
    unwrap::work(path, host);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unwrap: %s: %s\n", unwrap::ShownName(path).c_str(),
                 unwrap::MessageText(e.what()).c_str());
    return 1;
  }
  return 0;
}

#ifndef _WIN32
constexpr char kHelp[] =
    "Usage: unwrap [FILE]\n"
    "Rejoins the hard-wrapped lines of FILE and writes the result beside it as _FILE, then\n"
    "closes its window about a second later; when the conversion fails, the window stays with\n"
    "the error box. Without FILE, the window stays: its button \"Файл\" opens a file to convert,\n"
    "and a file dropped on it is converted too. Without a display, FILE is converted with no\n"
    "window, and an error goes to standard error.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         the next argument is FILE, even when it starts with a dash\n"
    "\n"
    "Exit status: 0; 1 when FILE failed to convert; 2 without a display and without FILE.\n";

// What the first argument asks for, when it is a request rather than a path: only these two
// take the place of a file name, which -- gives back.
bool AnswerRequest(int argc, char** argv) {
  if (argc < 2) return false;
  const std::string first = argv[1];
  if (first == "--help") {
    std::fputs(kHelp, stdout);
  } else if (first == "--version") {
    std::printf("unwrap %s\n", UNWRAP_VERSION);
  } else {
    return false;
  }
  return true;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  if (AnswerRequest(argc, argv)) return 0;
#endif
  if (!Application->Initialize(argc, argv)) return RunWithoutDisplay(argc, argv);
  Application->SetTitle(unwrap::ApplicationTitle(unwrap::ExecutableName()));
  Application->CreateForm(Form1);
  Application->Run();
  return Application->ExitCode;
}
