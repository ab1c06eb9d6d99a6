#include <algorithm>
#include <cstdint>

#include "toolkit/win32/impl.h"
// After windows.h, which it needs.
#include <commctrl.h>

namespace {

// Steps the native bar can show: one per pixel of its width. A finer range would repaint it for
// changes that nobody can see, and each repaint costs far more than a block's conversion.
uint64_t Resolution(HWND bar) {
  RECT client;
  if (!::GetClientRect(bar, &client) || client.right <= client.left) return 1;
  return static_cast<uint64_t>(client.right - client.left);
}

void Show(TProgressBar::Impl& impl, int64_t min, int64_t max, int64_t position) {
  const uint64_t span = max > min ? static_cast<uint64_t>(max) - static_cast<uint64_t>(min) : 0;
  const int64_t clamped = std::clamp(position, std::min(min, max), std::max(min, max));
  const uint64_t offset = static_cast<uint64_t>(clamped) - static_cast<uint64_t>(min);
  const uint64_t steps = Resolution(impl.window);
  // A span that fits is shown as it is; a larger one, 64-bit ones too, on the pixel scale.
  int native_max, native_position;
  if (span <= steps) {
    native_max = static_cast<int>(span);
    native_position = static_cast<int>(offset);
  } else {
    native_max = static_cast<int>(steps);
    native_position = static_cast<int>(static_cast<double>(offset) / static_cast<double>(span) *
                                       static_cast<double>(steps));
  }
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
