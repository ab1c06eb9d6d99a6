#include "cli/interrupt.h"

namespace unwrap {

// The console's Ctrl-C ends the program as it always has: the output is open without delete
// sharing, so nothing here could remove it.
void CatchInterrupts() {}
void HoldInterrupts() {}
void ReleaseInterrupts() {}
void RemoveOnInterrupt(const std::string&) {}
void KeepOnInterrupt() {}
void NoteBarShown(bool) {}
bool BeginBarDraw() { return true; }
void EndBarDraw() {}

}  // namespace unwrap
