// What both hosts' interrupt handling shares with the bar: one lock and what it guards besides
// the output.
#pragma once

#include <mutex>

namespace unwrap::interrupt {

// The bar's lock. Held for each drawing, for the output's registration, from before the output
// is created until it is registered, and, once an interrupt has come, until the program ends.
inline std::recursive_mutex lock;
// Whether the bar is on the terminal, so that an interrupt wipes it.
inline bool bar_shown = false;

inline constexpr char kWipe[] = "\r\033[K";

}  // namespace unwrap::interrupt
