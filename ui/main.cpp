// The program's entry: the application, its one window, the event loop.
#include <cstdio>

#include "conversion/run.h"
#include "runtime/cmdline.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/shown_name.h"
#include "toolkit/application.h"
#include "ui/Unit1.h"
#include "ui/start.h"

namespace {

// Without a display the start-up conversions still run, one after the other, and nothing
// waits on a box that nobody could see.
int RunWithoutDisplay(int argc, char** argv) {
  const unwrap::StartRequest start = unwrap::ParseStart(unwrap::CommandLineArguments(argc, argv));
  if (start.files.empty()) {
    std::fprintf(stderr, "unwrap: no display to open the window on; give a FILE to convert\n");
    return 2;
  }
  int status = 0;
  for (const unwrap::CommandLineArgument& file : start.files) {
    try {
      if (file.error != 0) throw unwrap::IoError(file.error);
      if (!unwrap::FileExists(file.text)) continue;
      unwrap::NullHost host;
      unwrap::work(file.text, host, start.mode);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "unwrap: %s: %s\n", unwrap::ShownName(file.text).c_str(),
                   unwrap::MessageText(e.what()).c_str());
      status = 1;
    }
  }
  return status;
}

#ifndef _WIN32
constexpr char kHelp[] =
    "Usage: unwrap [OPTION]... [FILE]...\n"
    "Rejoins the hard-wrapped lines of each FILE, in order, and writes the result beside it as\n"
    "_FILE, then closes its window about a second after the last; when a conversion fails, the\n"
    "window stays with the error box. Folders and names of no file are passed over. Without\n"
    "FILE, the window stays: its button \"Файл\" opens a file to convert, and files dropped on it\n"
    "are converted too. Its context menu (right click, Shift+F10 or the Menu key) chooses how\n"
    "its conversions join, and unwraps the clipboard's text. Without a display, each FILE is\n"
    "converted with no window, and an error goes to standard error.\n"
    "\n"
    "  --paragraphs   keep paragraphs: join the lines of each, keep blank, indented, list,\n"
    "                 quoted and heading lines on lines of their own\n"
    "  --dehyphenate  as --paragraphs, and a word split by a hyphen at a line end comes out whole\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "  --             what follows are files, even those that start with a dash\n"
    "\n"
    "The options come before the files and set the window's first choice.\n"
    "Exit status: 0; 1 when a FILE failed to convert; 2 without a display and without FILE.\n";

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
