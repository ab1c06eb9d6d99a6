// Test helpers for the real window: a started TForm1, modal drivers and drops.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/qt/impl.h"
#include "ui/Unit1.h"

namespace unwrap::test {

// Answers the modal widgets and open menus that come up, in order, each with its step; past the
// deadline it rejects whatever is modal, so that no test can hang on a box.
class ModalDriver {
 public:
  explicit ModalDriver(int deadline_ms = 10000);
  ~ModalDriver();

  template <class W>
  ModalDriver& Then(std::function<void(W*)> step) {
    steps_.push_back([step](QWidget* modal) {
      auto* w = qobject_cast<W*>(modal);
      if (w == nullptr) return false;
      step(w);
      return true;
    });
    return *this;
  }
  // True when every step ran before the deadline.
  bool Done() const { return next_ == steps_.size() && !timed_out_; }

 private:
  void Tick();

  std::vector<std::function<bool(QWidget*)>> steps_;
  size_t next_ = 0;
  bool timed_out_ = false;
  int deadline_ms_;
  QElapsedTimer clock_;
  QTimer timer_;
};

// The program's start in-process: its own application object on the shared QApplication,
// Form1 made from `args` (the program's path first).
class StartedWindow {
 public:
  explicit StartedWindow(std::vector<std::string> args);
  ~StartedWindow();

  TApplication& app() { return *app_; }
  toolkit_qt::FormWidget* widget() const;
  // Runs the event loop; false when it did not end within `deadline_ms`.
  bool Run(int deadline_ms);

 private:
  std::vector<std::string> args_;
  std::vector<char*> argv_;
  int argc_ = 0;
  std::unique_ptr<TApplication> app_;
  TApplication* saved_;
};

// Drops `paths` on `target` as a file manager would, and lets the posted message arrive.
void DropFiles(QWidget* target, const std::vector<std::string>& paths);
// Drops a list of URIs as the drag source wrote it, bytes and all.
void DropUriList(QWidget* target, const QByteArray& uri_list);
// Drops `data` on `target`, and lets the posted message arrive.
void Drop(QWidget* target, const QMimeData& data);

// What an open menu shows: one line an entry, "-" for a separator, else its text, then " (x)"
// when checked as one of a choice, " [x]" when checked otherwise, and " (off)" when disabled.
std::vector<std::string> MenuLines(QMenu* menu);
// Chooses the entry with `text` from the keyboard: the arrow keys to it, then Enter.
void ChooseFromMenu(QMenu* menu, const std::string& text);

// A FIFO at `path` whose writer hands out `text` slowly, 32 KiB a millisecond, until Release,
// then the rest at once: a run that reads it waits for each of its reads, and services its
// window between them, while the test acts. It serves `readers` openings, one after the
// other; after Release each gets the whole text at once.
class SlowInput {
 public:
  SlowInput(std::string path, std::string text, int readers = 1);
  ~SlowInput();
  SlowInput(const SlowInput&) = delete;
  SlowInput& operator=(const SlowInput&) = delete;
  void Release() { released_ = true; }

 private:
  std::string path_;
  std::atomic<bool> released_{false};
  std::atomic<bool> finished_{false};
  std::thread writer_;
};

// The file-name field of a non-native open dialog.
QLineEdit* FileNameField(QWidget* dialog);
// What the dialog would return if it were confirmed now.
std::string WouldConfirm(QWidget* dialog);

}  // namespace unwrap::test
