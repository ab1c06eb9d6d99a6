#include "ui/clipboard_command.h"

namespace unwrap {

const bool kUnwrapsTheClipboard = false;

int UnwrapClipboardCommand(Mode, int&, char**) { return 2; }

}  // namespace unwrap
