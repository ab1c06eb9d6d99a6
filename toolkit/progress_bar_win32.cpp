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

}  // namespace

void TProgressBar::Show() {
  Impl& impl = *impl_;
  const TNativeProgress shown = NativeProgress(Min(), max_, position_, Resolution(impl.window));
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

TProgressBar::TProgressBar(TForm* Owner, TControlProps props)
    : TControl(Owner, std::move(props)), impl_(std::make_unique<Impl>()) {
  impl_->window = toolkit_win32::CreateControl(form_, this, PROGRESS_CLASSW, 0);
  Show();
}

TProgressBar::~TProgressBar() { toolkit_win32::DestroyControl(form_, impl_->window); }

void TProgressBar::SetAccessibleName(const std::string& name) {
  // A bar shows no window text: the system's accessibility takes it as the bar's name.
  ::SetWindowTextW(impl_->window, toolkit_win32::Widen(name).c_str());
}
