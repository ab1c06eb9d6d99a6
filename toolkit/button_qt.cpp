// Buttons on Qt: a QPushButton on the form's window.
#include "toolkit/qt/impl.h"

TButton::TButton(TForm* Owner, TControlProps props)
    : TControl(Owner, std::move(props)), impl_(std::make_unique<Impl>()) {
  impl_->button_ =
      new QPushButton(toolkit_qt::FromCaption(props_.caption), form_->impl()->widget());
  QObject::connect(impl_->button_, &QPushButton::clicked, [this] {
    if (OnClick) Dispatch([&] { OnClick(this); });
  });
  form_->impl()->widget()->AddControl(impl_->button_, props_);
}

TButton::~TButton() { delete impl_->button_; }
