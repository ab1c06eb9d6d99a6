// Labels on Qt: a QLabel that draws its text cut to its width.
#include <QPainter>
#include <QStyle>

#include "toolkit/qt/impl.h"

namespace {

// QLabel would clip a long caption mid-letter; the ellipsis says that there is more. Its text
// stays whole, so that assistive technology reads all of it.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
  }
};

}  // namespace

TLabel::TLabel(TForm* Owner, TControlProps props)
    : TControl(Owner, std::move(props)), impl_(std::make_unique<Impl>()) {
  impl_->label_ = new ElidedLabel(toolkit_qt::FromCaption(props_.caption), form_->impl()->widget());
  impl_->label_->setTextFormat(Qt::PlainText);
  impl_->label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  form_->impl()->widget()->AddControl(impl_->label_, props_);
}

TLabel::~TLabel() { delete impl_->label_; }

void TLabel::SetCaption(const std::string& caption) {
  props_.caption = caption;
  impl_->label_->setText(toolkit_qt::FromCaption(caption));
}

void TLabel::SetHint(const std::string& hint) {
  hint_ = hint;
  impl_->label_->setToolTip(toolkit_qt::FromCaption(hint));
}

std::string CaptionOfPath(const std::string& path) {
  return toolkit_qt::FromPath(path).toStdString();
}
