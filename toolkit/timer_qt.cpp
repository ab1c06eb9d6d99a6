// Timers on Qt: a QTimer on the event loop's thread.
#include "toolkit/qt/impl.h"

TTimer::TTimer(TComponent* Owner, bool enabled, unsigned interval_ms)
    : TComponent(Owner),
      enabled_(enabled),
      interval_(interval_ms),
      impl_(std::make_unique<Impl>()) {
  impl_->timer_.setInterval(static_cast<int>(interval_));
  // OnTimer is read at each timeout, so a handler assigned after construction is still called.
  QObject::connect(&impl_->timer_, &QTimer::timeout, [this] {
    if (OnTimer) Dispatch([&] { OnTimer(this); });
  });
  if (enabled_) impl_->timer_.start();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled) {
  // Without this return, enabling a running timer would call start() again and begin its interval
  // anew.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled_) {
    impl_->timer_.start();
  } else {
    impl_->timer_.stop();
  }
}
