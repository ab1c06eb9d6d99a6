// The toolkit's rules that no host has a say in: both backends only translate their results.
#pragma once

#include <cstdint>

#include "toolkit/controls.h"

// What a native bar of `steps` steps shows for min..position..max. A span that fits is shown as
// it is; a wider one on the bar's own steps, so that it repaints only for a change one can see.
struct TNativeProgress {
  int max;
  int position;
};
TNativeProgress NativeProgress(int64_t min, int64_t max, int64_t position, int steps);

struct TBounds {
  int left, top, width, height;
  bool operator==(const TBounds&) const = default;
};

// Where a control laid out in a `design_width` x `design_height` client area goes when that
// area is `client_width` x `client_height`: it keeps its distance to the edges it is anchored
// to, stretches when anchored to both sides of an axis, and keeps its centre's share of the
// area when anchored to neither.
TBounds AnchoredBounds(const TControlProps& control, int design_width, int design_height,
                       int client_width, int client_height);
