// Progress bars on Qt: 64-bit values on a QProgressBar's int range.
#include <algorithm>

#include "toolkit/qt/impl.h"

void TProgressBar::Show() {
  QProgressBar* const bar = impl_->bar_;
  const TNativeProgress shown = NativeProgress(Min(), max_, position_, bar->width());
  // A bar whose range is empty would show Qt's busy animation; an empty bar is what is meant.
  const int native_max = std::max(1, shown.max);
  if (native_max != impl_->shown_max_) {
    bar->setRange(0, native_max);
    impl_->shown_max_ = native_max;
  }
  // Every setValue of a visible bar paints at once, so only a change that shows is passed on.
  if (shown.position != impl_->shown_value_) {
    bar->setValue(shown.position);
    impl_->shown_value_ = shown.position;
  }
}

TProgressBar::TProgressBar(TForm* Owner, TControlProps props)
    : TControl(Owner, std::move(props)), impl_(std::make_unique<Impl>()) {
  impl_->bar_ = new QProgressBar(form_->impl()->widget());
  impl_->bar_->setTextVisible(false);
  Show();
  form_->impl()->widget()->AddControl(impl_->bar_, props_);
}

TProgressBar::~TProgressBar() { delete impl_->bar_; }

void TProgressBar::SetAccessibleName(const std::string& name) {
  impl_->bar_->setAccessibleName(toolkit_qt::FromCaption(name));
}
