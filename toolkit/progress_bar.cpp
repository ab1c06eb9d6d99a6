// The progress bar's values and their scale onto a native bar: the same on every host.
#include "toolkit/progress_bar.h"

#include <algorithm>

TNativeProgress NativeProgress(int64_t min, int64_t max, int64_t position, int steps) {
  const uint64_t span = max > min ? static_cast<uint64_t>(max) - static_cast<uint64_t>(min) : 0;
  const int64_t clamped = std::clamp(position, std::min(min, max), std::max(min, max));
  const uint64_t offset = static_cast<uint64_t>(clamped) - static_cast<uint64_t>(min);
  const int resolution = std::max(steps, 1);
  if (span <= static_cast<uint64_t>(resolution)) {
    return {static_cast<int>(span), static_cast<int>(offset)};
  }
  const double shown = static_cast<double>(offset) / static_cast<double>(span) * resolution;
  return {resolution, std::min(resolution, static_cast<int>(shown))};
}

void TProgressBar::SetMax(int64_t max) {
  max_ = max;
  Show();
}

void TProgressBar::SetPosition(int64_t position) {
  position_ = position;
  Show();
}
