/*
 * Drives the window under test from inside its own process and feeds it input. StartedWindow
 * builds the application object and Form1 on the calling thread, and the drop and menu helpers
 * then send events straight to widgets. ModalDriver works from a timer, so it acts only while some
 * event loop runs, including the nested loop of an open box or menu; it must therefore exist
 * before the call that opens one. SlowInput alone uses a second thread, which shares just two
 * atomic flags with the test.
 */
#include "tests/qt/window_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <csignal>

namespace unwrap::test {

SlowInput::SlowInput(std::string path, std::string text, int readers) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path_;
  // A reader that leaves early ends the writing with EPIPE, not the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  // The open blocks until a reader comes, so each opening gets the text from its start. Before
  // release, 1 MiB goes out as 32 pieces with a pause after each.
  writer_ = std::thread([this, readers, text = std::move(text)] {
    for (int r = 0; r < readers; ++r) {
      const int fd = ::open(path_.c_str(), O_WRONLY);
      if (fd < 0) break;
      size_t done = 0;
      while (done < text.size()) {
        // Read again for each piece, so a release in the middle of the text sends the remainder in
        // one write.
        const size_t piece =
            released_ ? text.size() - done : std::min<size_t>(32 << 10, text.size() - done);
        const ssize_t n = ::write(fd, text.data() + done, piece);
        // Gives up on this reader only; the outer loop still serves the next one.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
        if (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ::close(fd);
    }
    finished_ = true;
  });
}

SlowInput::~SlowInput() {
  released_ = true;
  // A writer still waiting for a reader is let through by ones that go at once.
  while (!finished_) {
    // Opening a FIFO for reading with O_NONBLOCK returns at once even without a writer, and it
    // wakes a writer blocked in its own open. Closing it again makes a write blocked on a full
    // pipe fail, so the join below can't hang.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (fd >= 0) ::close(fd);
  }
  writer_.join();
}

std::vector<std::string> MenuLines(QMenu* menu) {
  std::vector<std::string> lines;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      lines.push_back("-");
      continue;
    }
    std::string line = a->text().toStdString();
    // The marks add up: a checked, disabled entry of a group ends in " (x) (off)".
    if (a->isChecked()) line += a->actionGroup() != nullptr ? " (x)" : " [x]";
    if (!a->isEnabled()) line += " (off)";
    lines.push_back(line);
  }
  return lines;
}

void ChooseFromMenu(QMenu* menu, const std::string& text) {
  // Down from the top to the entry, as a user would; disabled entries and separators are passed
  // over by the menu itself.
  for (int i = 0; i < 20; ++i) {
    QTest::keyClick(menu, Qt::Key_Down);
    if (menu->activeAction() != nullptr && menu->activeAction()->text().toStdString() == text) {
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  }
  ADD_FAILURE() << "no entry " << text << " to choose";
  // Left open, the menu would keep its caller's event loop waiting.
  menu->close();
}

ModalDriver::ModalDriver(int deadline_ms) : deadline_ms_(deadline_ms) {
  clock_.start();
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  timer_.start();
}

ModalDriver::~ModalDriver() { timer_.stop(); }

void ModalDriver::Tick() {
  // An open menu first: it takes the input, also over a modal window.
  QWidget* modal = QApplication::activePopupWidget() != nullptr ? QApplication::activePopupWidget()
                                                                : QApplication::activeModalWidget();
  // The clock runs on after the last step, so Done() turns false once a tick comes past the
  // deadline.
  if (clock_.elapsed() > deadline_ms_) {
    timed_out_ = true;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else if (modal != nullptr) {
      modal->close();
    }
    return;
  }
  // A step that finds another widget type returns false and is tried again on the next tick.
  if (modal == nullptr || next_ == steps_.size()) return;
  // A step's own actions may open the next modal widget; it is answered on a later tick.
  if (steps_[next_](modal)) ++next_;
}

StartedWindow::StartedWindow(std::vector<std::string> args)
    : args_(std::move(args)), app_(std::make_unique<TApplication>()), saved_(Application) {
  // These pointers lead into the strings of args_, which must not change from here on.
  for (std::string& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  argc_ = static_cast<int>(args_.size());
  Application = app_.get();
  app_->Initialize(argc_, argv_.data());
  app_->SetTitle("Unwrap");
  app_->CreateForm(Form1);
}

StartedWindow::~StartedWindow() {
  // The application goes while the global still points to it; only then is the earlier one
  // restored.
  app_.reset();
  Form1 = nullptr;
  Application = saved_;
}

toolkit_qt::FormWidget* StartedWindow::widget() const {
  return Form1 != nullptr ? Form1->impl()->widget() : nullptr;
}

bool StartedWindow::Run(int deadline_ms) {
  bool ended_by_deadline = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] {
    // Both endings leave the loop normally, so only this flag tells them apart.
    ended_by_deadline = true;
    QCoreApplication::exit(0);
  });
  deadline.start(deadline_ms);
  app_->Run();
  // Run takes the window down with it.
  Form1 = nullptr;
  return !ended_by_deadline;
}

void DropFiles(QWidget* target, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  data.setUrls(urls);
  Drop(target, data);
}

void DropUriList(QWidget* target, const QByteArray& uri_list) {
  QMimeData data;
  data.setData("text/uri-list", uri_list);
  Drop(target, data);
}

void Drop(QWidget* target, const QMimeData& data) {
  const QPoint at = target->rect().center();
  // Qt passes a drop to the widget that accepted the drag, so the enter event must come first.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  QCoreApplication::processEvents();
}

QLineEdit* FileNameField(QWidget* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

std::string WouldConfirm(QWidget* dialog) {
  // An empty field counts as no choice, whatever selectedFiles would report.
  if (FileNameField(dialog)->text().isEmpty()) return "";
  const QStringList files = static_cast<QFileDialog*>(dialog)->selectedFiles();
  return files.isEmpty() ? std::string() : files.constFirst().toStdString();
}

}  // namespace unwrap::test
