// Progress bars on Qt: 64-bit values on a QProgressBar's int range.
#include <climits>

#include "toolkit/qt/impl.h"

void TProgressBar::Impl::Show(int64_t min, int64_t max, int64_t position) {
  // Halving the span until it fits keeps the scale exact for every span that already fits.
  const uint64_t span = max > min ? static_cast<uint64_t>(max) - static_cast<uint64_t>(min) : 0;
  int shift = 0;
  while ((span >> shift) > static_cast<uint64_t>(INT_MAX)) ++shift;
  // A bar whose range is empty would show Qt's busy animation; an empty bar is what is meant.
  const int native_max = std::max(1, static_cast<int>(span >> shift));
  const int64_t clamped = std::clamp(position, std::min(min, max), std::max(min, max));
  const uint64_t offset = static_cast<uint64_t>(clamped) - static_cast<uint64_t>(min);
  const int native_value = span == 0 ? 0 : static_cast<int>(offset >> shift);
  if (native_max != shown_max_) {
    bar_->setRange(0, native_max);
    shown_max_ = native_max;
  }
  // Every setValue of a visible bar paints at once, so only a change that shows is passed on.
  if (native_value != shown_value_) {
    bar_->setValue(native_value);
    shown_value_ = native_value;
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
