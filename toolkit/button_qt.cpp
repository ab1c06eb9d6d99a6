// Buttons on Qt: a QPushButton on the form's window.
#include <QKeyEvent>

#include "toolkit/qt/impl.h"

namespace {

// A focused push button answers Enter as well as Space, as in every native window; Qt's own
// does so only inside a dialog.
class PushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

TButton::TButton(TForm* Owner, TControlProps props)
    : TControl(Owner, std::move(props)), impl_(std::make_unique<Impl>()) {
  impl_->button_ = new PushButton(toolkit_qt::FromCaption(props_.caption), form_->impl()->widget());
  QObject::connect(impl_->button_, &QPushButton::clicked, [this] {
    if (OnClick) Dispatch([&] { OnClick(this); });
  });
  form_->impl()->widget()->AddControl(impl_->button_, props_);
}

TButton::~TButton() { delete impl_->button_; }
