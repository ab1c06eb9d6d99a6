#include <algorithm>
#include <climits>

#include "toolkit/win32/impl.h"
// After windows.h, which it needs.
#include <commctrl.h>

namespace {

// The native bar counts in 32 bits: a larger range is halved until it fits.
int ShiftFor(int64_t range) {
  int shift = 0;
  while ((range >> shift) > INT_MAX) ++shift;
  return shift;
}

void Show(TProgressBar::Impl& impl, int64_t min, int64_t max, int64_t position) {
  const int64_t range = std::max<int64_t>(max - min, 0);
  const int shift = ShiftFor(range);
  const int native_max = static_cast<int>(range >> shift);
  const int native_position =
      static_cast<int>(std::clamp<int64_t>(position - min, 0, range) >> shift);
  if (native_max != impl.shown_max) {
    ::SendMessageW(impl.window, PBM_SETRANGE32, 0, native_max);
    impl.shown_max = native_max;
    impl.shown_position = -1;  // the bar may have moved its position into the new range
  }
  if (native_position != impl.shown_position) {
    ::SendMessageW(impl.window, PBM_SETPOS, static_cast<WPARAM>(native_position), 0);
    impl.shown_position = native_position;
  }
}

}  // namespace

TProgressBar::TProgressBar(TForm* Owner, TControlProps props)
    : TControl(Owner, std::move(props)), impl_(std::make_unique<Impl>()) {
  impl_->window = toolkit_win32::CreateControl(form_, this, PROGRESS_CLASSW, 0);
  Show(*impl_, min_, max_, position_);
}

TProgressBar::~TProgressBar() { toolkit_win32::DestroyControl(form_, impl_->window); }

void TProgressBar::SetMin(int64_t min) {
  min_ = min;
  Show(*impl_, min_, max_, position_);
}

void TProgressBar::SetMax(int64_t max) {
  max_ = max;
  Show(*impl_, min_, max_, position_);
}

void TProgressBar::SetPosition(int64_t position) {
  position_ = position;
  Show(*impl_, min_, max_, position_);
}
