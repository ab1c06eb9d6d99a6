#include "conversion/strategy.h"

namespace unwrap {

// Measured to pay here (bench/README.md).
bool ThreadsAtOffsetsPay() { return true; }

}  // namespace unwrap
