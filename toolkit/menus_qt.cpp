// Menus on Qt: a QMenu made afresh each time it opens, from the items as they are then.
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QKeyEvent>

#include "toolkit/qt/impl.h"

void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) Dispatch([&] { OnPopup(this); });
  QMenu menu(form_->impl()->widget());
  // A group of its own shows the radio items' checks as dots.
  QActionGroup radio(&menu);
  std::vector<std::pair<QAction*, TMenuItem*>> actions;
  for (TMenuItem* item : items_) {
    if (item->Caption == "-") {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(toolkit_qt::FromCaption(item->Caption));
    action->setEnabled(item->Enabled);
    action->setCheckable(item->RadioItem || item->Checked);
    action->setChecked(item->Checked);
    if (item->RadioItem) radio.addAction(action);
    actions.emplace_back(action, item);
  }
  QAction* chosen = menu.exec(QPoint(x, y));
  for (const auto& placed : actions) {
    TMenuItem* item = placed.second;
    if (placed.first == chosen && item->OnClick) Dispatch([&] { item->OnClick(item); });
  }
}

namespace toolkit_qt {

void FormWidget::contextMenuEvent(QContextMenuEvent* event) {
  // A right click, and the Menu key and Shift+F10 on whichever control has the focus.
  if (form_.PopupMenu == nullptr) return;
  event->accept();
  form_.PopupMenu->Popup(event->globalPos().x(), event->globalPos().y());
}

void FormWidget::keyPressEvent(QKeyEvent* event) {
  // The platform makes the Menu key a context menu event itself; Shift+F10 opens it as the
  // desktops' convention says, at the control that has the focus.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    QWidget* at =
        QApplication::focusWidget() != nullptr && isAncestorOf(QApplication::focusWidget())
            ? QApplication::focusWidget()
            : this;
    const QPoint centre = at->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, centre, at->mapToGlobal(centre));
    QCoreApplication::sendEvent(at, &menu);
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace toolkit_qt
