// Drag and drop from the desktop shell: the shell's three calls and its message, by their Windows
// names (host/system_calls.h: on Windows the system's own, elsewhere the toolkit's over the
// host's drops), and what the toolkit adds to them.
#pragma once

#include <cstdint>

#include "host/system_calls.h"
#include "toolkit/handles.h"

// True when DragQueryFileA hands over name `index` of `drop` as it was dropped. On Windows the
// ANSI call maps a name that the 8-bit code page cannot hold to a look-alike, which would be
// another file; every other host passes names as their bytes.
bool DroppedNameIsExact(HDROP drop, unsigned index);

// The message that delivers a dropped set to a form.
struct TWMDropFiles {
  unsigned Msg;
  HDROP Drop;
  intptr_t Result;
};
