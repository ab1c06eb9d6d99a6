// What an interrupted run leaves behind: no half-written output under its final name, and no
// progress bar on the terminal.
#pragma once

#include <string>

namespace unwrap {

// The help's lines on what an interrupt does, as this host's users send one.
extern const char kInterruptHelp[];

// From now on SIGINT, SIGTERM and SIGHUP (where they are not ignored) remove the output being
// written and wipe the bar, then end the program by the same signal; a write past the file-size
// limit fails as a full disk. On Windows the console's Ctrl-C (unless ignored), Ctrl-Break and
// close do the same, and the program ends with STATUS_CONTROL_C_EXIT. Called before any other
// thread starts.
void CatchInterrupts();
// While held, an interrupt waits: from before the output is created until it is registered
// (RemoveOnInterrupt or KeepOnInterrupt), so that none comes between and leaves an empty file.
// Held and released on the same thread; holds nest. Held around each drawing or wiping of the
// bar too, so that an interrupt's wipe never meets a drawing under way on another thread.
void HoldInterrupts();
void ReleaseInterrupts();
// `path` is the output that the run under way writes, a regular file of that very name (never a
// link, nor a device). An interrupt removes it while the name still leads to the file that the
// run holds.
void RemoveOnInterrupt(const std::string& path);
// The run has ended: its output stays, whatever comes.
void KeepOnInterrupt();
// Whether the bar is on the terminal, so that an interrupt wipes it.
void NoteBarShown(bool shown);

}  // namespace unwrap
