// The system keeps what the clipboard is given after the program has ended: the command joins,
// and is done.
#include "runtime/cmdline.h"
#include "toolkit/application.h"
#include "ui/clipboard_command.h"

namespace unwrap {

int UnwrapClipboardCommand(Mode mode, int& argc, char** argv) {
  if (!Application->Initialize(argc, argv)) return 1;
  Application->SetTitle(ApplicationTitle(ExecutableName()));
  return JoinClipboardOrSay(mode);
}

}  // namespace unwrap
