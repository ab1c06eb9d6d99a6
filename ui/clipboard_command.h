// The clipboard's text joined in place: by the window's menu item, and by --clipboard from any
// place that can start a command (a key of the desktop's, a shortcut), with no window.
#pragma once

#include "conversion/mode.h"

namespace unwrap {

// Joins the clipboard's text in `mode`, its bytes as a run joins a file of them, and puts it
// back in the form it came in. False, and nothing changes, where the clipboard holds no text
// or one that cannot pass exactly.
bool UnwrapClipboardText(Mode mode);

// After the application's start: joins the clipboard's text in `mode`, or says in the error box
// why it cannot, changing nothing. The exit status: 0, or 1 when it cannot.
int JoinClipboardOrSay(Mode mode);

// `unwrap --clipboard`: the clipboard's text joined in `mode`, left on the clipboard for the
// next paste once this returns. With no text the error box says so (standard error without a
// display) and nothing changes. The exit status: 0, or 1 without text or display.
int UnwrapClipboardCommand(Mode mode, int& argc, char** argv);

}  // namespace unwrap
