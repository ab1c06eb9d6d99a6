// Drag and drop from the desktop shell. On Windows these are the shell's own calls; elsewhere
// the toolkit provides the same three calls over the host's drops.
#pragma once

#include <cstdint>

#include "toolkit/handles.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
inline constexpr unsigned WM_DROPFILES = 0x0233;

// Registers `window` as a target for dropped files, or stops it being one.
void DragAcceptFiles(HWND window, bool accept);
// Index 0xFFFFFFFF: the number of files. A null buffer: the length of path `index`, without
// its terminating NUL. Otherwise copies at most size - 1 bytes of it and a NUL, and returns the
// number of bytes copied.
unsigned DragQueryFileA(HDROP drop, unsigned index, char* buffer, unsigned size);
void DragFinish(HDROP drop);
#endif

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
