// Forms on Qt Widgets: a top-level QWidget whose client area is the form.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "toolkit/copy_data.h"
#include "toolkit/qt/impl.h"
#include "toolkit/rules.h"

namespace toolkit_qt {
namespace {

// The form's font where the system has it, else the system's sans-serif font at the same
// pixel height, as the form was laid out at 96 pixels per inch.
QFont FormFont(const TFont& font) {
  const QString family = FromCaption(font.name);
  if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
    QFont f(family);
    f.setPointSize(font.points);
    return f;
  }
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(static_cast<int>(std::lround(font.points * 96.0 / 72.0)));
  return f;
}

// A form is a window to assistive technology, named by its caption; Qt would call a top-level
// widget of its own a client area ("filler").
QAccessibleInterface* FormAccessible(const QString&, QObject* object) {
  auto* form = dynamic_cast<FormWidget*>(object);
  return form != nullptr ? new QAccessibleWidget(form, QAccessible::Window) : nullptr;
}

}  // namespace

FormWidget::FormWidget(TForm& form) : QWidget(nullptr), form_(form) {
  static const bool factory_installed = (QAccessible::installFactory(FormAccessible), true);
  static_cast<void>(factory_installed);
  const TFormProps& props = form.Props();
  setWindowTitle(FromCaption(props.caption));
  if (props.border_style == bsDialog) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(props.client_width, props.client_height);
  } else {
    resize(props.client_width, props.client_height);
  }
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);
  setFont(FormFont(props.font));
}

void FormWidget::AddControl(QWidget* control, const TControlProps& props) {
  controls_.push_back({control, props});
  control->setGeometry(props.left, props.top, props.width, props.height);
  // Tab order follows each control's place in it, whatever order they were made in.
  std::vector<Placed> order;
  for (const Placed& p : controls_) {
    if (p.widget != nullptr) order.push_back(p);
  }
  std::stable_sort(order.begin(), order.end(), [](const Placed& a, const Placed& b) {
    return a.props.tab_order < b.props.tab_order;
  });
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1].widget, order[i].widget);
  Layout();
}

void FormWidget::Layout() {
  const TFormProps& design = form_.Props();
  for (const Placed& p : controls_) {
    if (p.widget == nullptr) continue;
    const TBounds b =
        AnchoredBounds(p.props, design.client_width, design.client_height, width(), height());
    p.widget->setGeometry(b.left, b.top, b.width, b.height);
  }
}

void FormWidget::closeEvent(QCloseEvent* event) {
  // The window stays until the form's Close has had its effect: for the main form that is
  // the end of the event loop, which a run under way reaches only once it is done.
  event->ignore();
  form_.Close();
}

void FormWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void FormWidget::showEvent(QShowEvent* event) {
  // Placed before the window is mapped, so it appears where it belongs.
  if (!shown_once_ && form_.Props().position == poDesktopCenter) {
    if (QScreen* screen = this->screen()) {
      const QRect area = screen->availableGeometry();
      const QSize frame = frameGeometry().size();
      move(area.x() + (area.width() - frame.width()) / 2,
           area.y() + (area.height() - frame.height()) / 2);
    }
  }
  shown_once_ = true;
  QWidget::showEvent(event);
}

}  // namespace toolkit_qt

TForm::TForm(TComponent* Owner, const TFormProps& props)
    : TComponent(Owner), props_(props), impl_(std::make_unique<Impl>(*this)) {}

TForm::~TForm() {
  // The controls' widgets are children of this window: they go first.
  DestroyComponents();
}

HWND TForm::Handle() const { return reinterpret_cast<HWND>(impl_->widget()); }

void TForm::Show() { impl_->widget()->show(); }

void TForm::Hide() { impl_->widget()->hide(); }

bool TForm::Visible() const { return impl_->widget()->isVisible(); }

bool ReplyMessage(intptr_t) { return false; }
