// The program's entry: the application, its one window, the event loop.
#include <cstdio>

#include "conversion/run.h"
#include "runtime/cmdline.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/shown_name.h"
#include "toolkit/application.h"
#include "ui/Unit1.h"
#include "ui/handoff.h"
#include "ui/requests.h"
#include "ui/start.h"

namespace {

// Without a display the start-up conversions still run, one after the other, and nothing
// waits on a box that nobody could see.
int RunWithoutDisplay(const unwrap::StartRequest& start) {
  unwrap::EndTurn();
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

}  // namespace

int main(int argc, char** argv) {
  const unwrap::StartRequest start = unwrap::ParseStart(unwrap::CommandLineArguments(argc, argv));
  if (unwrap::AnswerRequest(start)) return 0;
  if (!start.error.empty()) {
    const bool shown = Application->Initialize(argc, argv);
    if (shown) Application->SetTitle(unwrap::ApplicationTitle(unwrap::ExecutableName()));
    return unwrap::RefuseStart(start.error, shown);
  }
  if (unwrap::HandOff(start)) return 0;
  unwrap::FailWritesPastTheFileSizeLimit();
  if (!Application->Initialize(argc, argv)) return RunWithoutDisplay(start);
  Application->SetTitle(unwrap::ApplicationTitle(unwrap::ExecutableName()));
  Application->CreateForm(Form1);
  Application->Run();
  return Application->ExitCode;
}
