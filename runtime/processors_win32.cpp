#include <algorithm>
#include <thread>

#include "runtime/processors.h"

namespace unwrap {

// A run here takes no threads at offsets (File::AtOffsets): the count only has to be sound.
int UsableProcessors() {
  static const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return processors;
}

}  // namespace unwrap
