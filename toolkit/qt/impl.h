// The Qt side of the toolkit's classes, for the backend's sources and for tests that look at
// the real widgets.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/button.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/label.h"
#include "toolkit/menus.h"
#include "toolkit/open_dialog.h"
#include "toolkit/progress_bar.h"
#include "toolkit/shell.h"
#include "toolkit/timer.h"

namespace toolkit_qt {

// Host strings: captions are UTF-8 source text, paths go through the file-name encoding.
QString FromCaption(const std::string& text);
QString FromPath(const std::string& path);
std::string ToPath(const QString& path);

// The window of a form: its frame, its drops, and its controls laid out by their anchors.
class FormWidget : public QWidget {
 public:
  explicit FormWidget(TForm& form);

  // Places `control` at its designed bounds and keeps it there by its anchors.
  void AddControl(QWidget* control, const TControlProps& props);
  // True once the window has been shown (and centred, where the form asks for it).
  bool ShownOnce() const { return shown_once_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Placed {
    QPointer<QWidget> widget;
    TControlProps props;
  };
  void Layout();

  TForm& form_;
  std::vector<Placed> controls_;
  bool shown_once_ = false;
};

}  // namespace toolkit_qt

class TApplication::Impl {
 public:
  // Made only once a display has been found; null before Initialize and without a display.
  QApplication* app() const { return app_.get(); }

  std::unique_ptr<QApplication> app_;
  // Qt reads its own copy of the command line, so the program's arguments stay as they came.
  int qt_argc_ = 0;
  std::vector<std::string> qt_args_;
  std::vector<char*> qt_argv_;
};

class TForm::Impl {
 public:
  explicit Impl(TForm& form) : widget_(std::make_unique<toolkit_qt::FormWidget>(form)) {}
  toolkit_qt::FormWidget* widget() const { return widget_.get(); }

 private:
  std::unique_ptr<toolkit_qt::FormWidget> widget_;
};

class TButton::Impl {
 public:
  QPushButton* button() const { return button_; }
  QPointer<QPushButton> button_;
};

class TLabel::Impl {
 public:
  QLabel* label() const { return label_; }
  QPointer<QLabel> label_;
};

class TProgressBar::Impl {
 public:
  QProgressBar* bar() const { return bar_; }

  QPointer<QProgressBar> bar_;
  int shown_max_ = -1;
  int shown_value_ = -1;
};

class TOpenDialog::Impl {
 public:
  // The dialog while Execute shows it, else null.
  QFileDialog* dialog() const { return dialog_; }
  QPointer<QFileDialog> dialog_;
};

class TTimer::Impl {
 public:
  QTimer timer_;
};
