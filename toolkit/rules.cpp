/*
 * Pure arithmetic on plain numbers: fits a 64-bit progress value to a bar's steps, and moves or
 * stretches a control, one axis at a time, when its area changes size.
 */
#include "toolkit/rules.h"

#include <algorithm>
#include <utility>

TNativeProgress NativeProgress(int64_t min, int64_t max, int64_t position, int steps) {
  // Subtracted as unsigned, since two int64_t values can lie further apart than INT64_MAX.
  const uint64_t span = max > min ? static_cast<uint64_t>(max) - static_cast<uint64_t>(min) : 0;
  const int64_t clamped = std::clamp(position, std::min(min, max), std::max(min, max));
  const uint64_t offset = static_cast<uint64_t>(clamped) - static_cast<uint64_t>(min);
  const int resolution = std::max(steps, 1);
  if (span <= static_cast<uint64_t>(resolution)) {
    return {static_cast<int>(span), static_cast<int>(offset)};
  }
  // Truncated, so offset 999 of 1000 on 200 steps gives 199.8 and shows 199.
  const double shown = static_cast<double>(offset) / static_cast<double>(span) * resolution;
  return {resolution, std::min(resolution, static_cast<int>(shown))};
}

namespace {

// One axis: the control's position and size for an area `design` long that is now `now` long.
std::pair<int, int> Place(int position, int size, bool near, bool far, int design, int now) {
  const int grow = now - design;
  if (near && far) return {position, std::max(size + grow, 0)};
  if (far) return {position + grow, size};
  // A design length of 0 must stop here, before the division below.
  if (near || design <= 0) return {position, size};
  // The centre keeps its proportion: position 40, size 20, length 100 grown to 200 give centre
  // 100, position 90.
  const int centre = (2 * position + size) * now / (2 * design);
  return {centre - size / 2, size};
}

}  // namespace

TBounds AnchoredBounds(const TControlProps& control, int design_width, int design_height,
                       int client_width, int client_height) {
  const auto [left, width] = Place(control.left, control.width, control.anchors & akLeft,
                                   control.anchors & akRight, design_width, client_width);
  const auto [top, height] = Place(control.top, control.height, control.anchors & akTop,
                                   control.anchors & akBottom, design_height, client_height);
  return {left, top, width, height};
}
