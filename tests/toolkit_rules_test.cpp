// The toolkit's host-free rules, which both backends only translate.
#include <gtest/gtest.h>

#include <cstdint>

#include "toolkit/rules.h"

namespace {

TEST(ProgressBar, SixtyFourBitValuesScaleOntoTheBarsSteps) {
  struct Scale {
    int64_t min, max, position;
    int steps;
    int shown_max, shown_position;
  };
  const Scale cases[] = {
      {0, 100, 37, 313, 100, 37},  // a span that fits is shown as it is
      {0, 2500, 1000, 313, 313, 125},
      {0, 0, 0, 313, 0, 0},
      {0, int64_t{5} << 30, int64_t{5} << 29, 313, 313, 156},  // 5 GiB, half done
      {0, INT64_MAX, INT64_MAX, 313, 313, 313},
      {-10, 10, 0, 313, 20, 10},
      {0, 100, 250, 313, 100, 100},  // beyond the maximum: full
      {0, 1000, 500, 0, 1, 0},       // a bar with no width yet
  };
  for (const Scale& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " at " << c.position);
    const TNativeProgress shown = NativeProgress(c.min, c.max, c.position, c.steps);
    EXPECT_EQ(shown.max, c.shown_max);
    EXPECT_EQ(shown.position, c.shown_position);
  }
}

TEST(Anchors, AControlFollowsTheEdgesItIsAnchoredTo) {
  struct Case {
    const char* what;
    TAnchors anchors;
    int client_width, client_height;
    TBounds expected;
  };
  // A 100 x 20 control at (40, 30) of a 200 x 100 client area.
  const Case cases[] = {
      {"the design size", akLeft | akTop | akRight, 200, 100, {40, 30, 100, 20}},
      {"left and right: stretches", akLeft | akTop | akRight, 300, 150, {40, 30, 200, 20}},
      {"left and right, narrower than its margins", akLeft | akRight, 50, 100, {40, 30, 0, 20}},
      {"right only: moves", akRight | akBottom, 300, 150, {140, 80, 100, 20}},
      {"left and top: stays", akLeft | akTop, 300, 150, {40, 30, 100, 20}},
      {"top and bottom: grows down", akLeft | akTop | akBottom, 200, 160, {40, 30, 100, 80}},
      {"neither: keeps its centre's share", 0, 400, 200, {130, 70, 100, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TControlProps control;
    control.left = 40;
    control.top = 30;
    control.width = 100;
    control.height = 20;
    control.anchors = c.anchors;
    EXPECT_EQ(AnchoredBounds(control, 200, 100, c.client_width, c.client_height), c.expected);
  }
}

}  // namespace
