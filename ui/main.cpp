// The program's entry: the application, its one window, the event loop.
#include <cstdio>

#include "conversion/run.h"
#include "runtime/cmdline.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/shown_name.h"
#include "toolkit/application.h"
#include "ui/Unit1.h"
#include "ui/clipboard_command.h"
#include "ui/handoff.h"
#include "ui/requests.h"
#include "ui/start.h"

namespace {

// No window, and the one thing a message needs to know: whether the output was made.
class StartHost : public unwrap::NullHost {
 public:
  void OutputOpened(const std::string&, bool) override { made_output = true; }
  bool made_output = false;
};

// Without a display the start-up conversions still run, one after the other, and nothing
// waits on a box that nobody could see.
int RunWithoutDisplay(const unwrap::StartRequest& start) {
  unwrap::EndTurn();
  if (start.files.empty()) {
    std::fprintf(stderr, "unwrap: no display to open the window on; give a FILE to convert\n");
    return 2;
  }
  const unwrap::Mode mode = unwrap::StartMode(start);
  int status = 0;
  for (const unwrap::CommandLineArgument& file : start.files) {
    StartHost host;
    std::string named = file.text;
    try {
      if (file.error != 0) throw unwrap::IoError(file.error);
      if (!unwrap::FileExists(file.text)) continue;
      try {
        unwrap::JoinFile(file.text, host, mode);
      } catch (const unwrap::IoError& e) {
        named = unwrap::NamedInError(e, host.made_output, file.text, unwrap::OutputPath(file.text));
        throw;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "unwrap: %s: %s\n", unwrap::ShownName(named).c_str(),
                   unwrap::MessageText(e.what()).c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const unwrap::StartRequest start = unwrap::ParseStart(unwrap::CommandLineArguments(argc, argv));
  if (unwrap::AnswerRequest(start)) return 0;
  if (!start.error.empty()) {
    const bool shown = Application->Initialize(argc, argv);
    if (shown) Application->SetTitle(unwrap::ApplicationTitle(unwrap::ExecutableName()));
    return unwrap::RefuseStart(start.error, shown);
  }
  if (start.clipboard) return unwrap::UnwrapClipboardCommand(start.mode, argc, argv);
  if (unwrap::HandOff(start)) return 0;
  unwrap::FailWritesPastTheFileSizeLimit();
  if (!Application->Initialize(argc, argv)) return RunWithoutDisplay(start);
  Application->SetTitle(unwrap::ApplicationTitle(unwrap::ExecutableName()));
  Application->CreateForm(Form1);
  Application->Run();
  return Application->ExitCode;
}
