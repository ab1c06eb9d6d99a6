// Progress bars on Qt: 64-bit values on a QProgressBar's int range.
#include <algorithm>

#include "toolkit/qt/impl.h"

void TProgressBar::Impl::Show(int64_t min, int64_t max, int64_t position) {
  const TNativeProgress shown = NativeProgress(min, max, position, bar_->width());
  // A bar whose range is empty would show Qt's busy animation; an empty bar is what is meant.
  const int native_max = std::max(1, shown.max);
  if (native_max != shown_max_) {
    bar_->setRange(0, native_max);
    shown_max_ = native_max;
  }
  // Every setValue of a visible bar paints at once, so only a change that shows is passed on.
  if (shown.position != shown_value_) {
    bar_->setValue(shown.position);
    shown_value_ = shown.position;
  }
}

TProgressBar::TProgressBar(TForm* Owner, TControlProps props)
    : TControl(Owner, std::move(props)), impl_(std::make_unique<Impl>()) {
  impl_->bar_ = new QProgressBar(form_->impl()->widget());
  impl_->bar_->setTextVisible(false);
  impl_->Show(min_, max_, position_);
  form_->impl()->widget()->AddControl(impl_->bar_, props_);
}

TProgressBar::~TProgressBar() { delete impl_->bar_; }

void TProgressBar::SetMin(int64_t min) {
  min_ = min;
  impl_->Show(min_, max_, position_);
}

void TProgressBar::SetMax(int64_t max) {
  max_ = max;
  impl_->Show(min_, max_, position_);
}

void TProgressBar::SetPosition(int64_t position) {
  position_ = position;
  impl_->Show(min_, max_, position_);
}
