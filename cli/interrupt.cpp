/*
 * Wraps the one shared lock that makes an interrupt wait.
 */
#include "cli/interrupt.h"

#include "cli/interrupt_lock.h"

namespace unwrap {

void HoldInterrupts() { interrupt::lock.lock(); }

void ReleaseInterrupts() { interrupt::lock.unlock(); }

void NoteBarShown(bool shown) {
  // Recursive, so a thread already holding interrupts does not deadlock here.
  const std::lock_guard<std::recursive_mutex> held(interrupt::lock);
  interrupt::bar_shown = shown;
}

}  // namespace unwrap
