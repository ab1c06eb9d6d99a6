#include "conversion/strategy.h"

namespace unwrap {

// Under Wine no clear gain over a reader and a writer, at more processor time (bench/README.md):
// a run here keeps to those. The tests still take every strategy on purpose.
bool ThreadsAtOffsetsPay() { return false; }

}  // namespace unwrap
