/*
 * Gives each timer a message-only window whose WM_TIMER messages become OnTimer calls through
 * Dispatch. The window carries the TTimer's address, stored before the first SetEnabled, and
 * TimerProc reads it back.
 */
#include "toolkit/win32/impl.h"

namespace {

constexpr wchar_t kTimerClass[] = L"UnwrapTimer";
constexpr UINT_PTR kTimerId = 1;

LRESULT CALLBACK TimerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == kTimerId) {
    if (TTimer* timer = toolkit_win32::ObjectOf<TTimer>(window); timer && timer->OnTimer) {
      Dispatch([&] { timer->OnTimer(timer); });
    }
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

TTimer::TTimer(TComponent* Owner, bool enabled, unsigned interval_ms)
    : TComponent(Owner),
      enabled_(enabled),
      interval_(interval_ms),
      impl_(std::make_unique<Impl>()) {
  toolkit_win32::RegisterWindowClass(kTimerClass, TimerProc, nullptr);
  impl_->window = ::CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    Application->impl()->instance, nullptr);
  ::SetWindowLongPtrW(impl_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // enabled_ already holds this value, so SetEnabled must not return early on an equal flag, or
  // the timer would not start.
  SetEnabled(enabled_);
}

TTimer::~TTimer() {
  // Destroying the window also ends its timer and drops its pending ticks.
  ::DestroyWindow(impl_->window);
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  ::KillTimer(impl_->window, kTimerId);
  // With an interval of 0 no ticks come, though Enabled() still returns true.
  if (enabled_ && interval_ > 0) ::SetTimer(impl_->window, kTimerId, interval_, nullptr);
}
