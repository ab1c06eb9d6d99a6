// The system calls that a form's handlers make by their Windows names, on Qt: the toolkit's
// own, over Qt's drops (shell_qt.cpp) and its forms (form_qt.cpp).
#pragma once

#include <cstdint>

#include "toolkit/handles.h"

inline constexpr unsigned WM_DROPFILES = 0x0233;

// Registers `window` as a target for dropped files, or stops it being one.
void DragAcceptFiles(HWND window, bool accept);
// Index 0xFFFFFFFF: the number of files. A null buffer: the length of path `index`, without
// its terminating NUL. Otherwise copies at most size - 1 bytes of it and a NUL, and returns the
// number of bytes copied.
unsigned DragQueryFileA(HDROP drop, unsigned index, char* buffer, unsigned size);
void DragFinish(HDROP drop);

// Answers the sender of the block being handled; no other program hands a form on Qt a block,
// so there is never one to answer, and it returns false.
bool ReplyMessage(intptr_t result);
