// The program's entry: the application, its one window, the event loop.
#include <cstdio>

#include "conversion/run.h"
#include "runtime/cmdline.h"
#include "runtime/errors.h"
#include "runtime/paths.h"
#include "toolkit/application.h"
#include "ui/Unit1.h"

namespace {

// Without a display the start-up conversion still runs, and nothing waits on a box that
// nobody could see.
int RunWithoutDisplay(int argc, char** argv) {
  const std::string path = unwrap::FirstArgument(argc, argv);
  if (path.empty()) {
    std::fprintf(stderr, "unwrap: no display to open the window on; give a FILE to convert\n");
    return 2;
  }
  try {
    if (!unwrap::FileExists(path)) return 0;
    unwrap::NullHost host;
    unwrap::work(path, host);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unwrap: %s: %s\n", path.c_str(), unwrap::ErrorBoxText(e.what()).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!Application->Initialize(argc, argv)) return RunWithoutDisplay(argc, argv);
  Application->SetTitle(unwrap::ApplicationTitle(unwrap::ExecutableName()));
  Application->CreateForm(Form1);
  Application->Run();
  return Application->ExitCode;
}
