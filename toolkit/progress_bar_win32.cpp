#include <algorithm>
#include <cstdint>

#include "toolkit/win32/impl.h"
// After windows.h, which it needs.
#include <commctrl.h>

namespace {

// Steps the native bar can show: one per pixel of its width. A finer range would repaint it for
// changes that nobody can see, and each repaint costs far more than a block's conversion.
int Resolution(HWND bar) {
  RECT client;
  if (!::GetClientRect(bar, &client) || client.right <= client.left) return 1;
  return client.right - client.left;
}

void Show(TProgressBar::Impl& impl, int64_t min, int64_t max, int64_t position) {
  const TNativeProgress shown = NativeProgress(min, max, position, Resolution(impl.window));
  if (shown.max != impl.shown_max) {
    ::SendMessageW(impl.window, PBM_SETRANGE32, 0, shown.max);
    impl.shown_max = shown.max;
    impl.shown_position = -1;  // the bar may have moved its position into the new range
  }
  if (shown.position != impl.shown_position) {
    ::SendMessageW(impl.window, PBM_SETPOS, static_cast<WPARAM>(shown.position), 0);
    impl.shown_position = shown.position;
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
