// How many processors this process may run on at once.
#pragma once

namespace unwrap {

// The processors that the system lets this process use, at least 1: those of its affinity
// mask, fewer where a CPU quota of its control group allows less time than that. Asked of the
// system on the first call only.
int UsableProcessors();

}  // namespace unwrap
