#include "tests/qt/window_driver.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

namespace unwrap::test {

ModalDriver::ModalDriver(int deadline_ms) : deadline_ms_(deadline_ms) {
  clock_.start();
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  timer_.start();
}

ModalDriver::~ModalDriver() { timer_.stop(); }

void ModalDriver::Tick() {
  QWidget* modal = QApplication::activeModalWidget();
  if (clock_.elapsed() > deadline_ms_) {
    timed_out_ = true;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else if (modal != nullptr) {
      modal->close();
    }
    return;
  }
  if (modal == nullptr || next_ == steps_.size()) return;
  // A step's own actions may open the next modal widget; it is answered on a later tick.
  if (steps_[next_](modal)) ++next_;
}

StartedWindow::StartedWindow(std::vector<std::string> args)
    : args_(std::move(args)), app_(std::make_unique<TApplication>()), saved_(Application) {
  for (std::string& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  argc_ = static_cast<int>(args_.size());
  Application = app_.get();
  app_->Initialize(argc_, argv_.data());
  app_->SetTitle("Unwrap");
  app_->CreateForm(Form1);
}

StartedWindow::~StartedWindow() {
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
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  QCoreApplication::processEvents();
}

QLineEdit* FileNameField(QWidget* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

std::string WouldConfirm(QWidget* dialog) {
  if (FileNameField(dialog)->text().isEmpty()) return "";
  const QStringList files = static_cast<QFileDialog*>(dialog)->selectedFiles();
  return files.isEmpty() ? std::string() : files.constFirst().toStdString();
}

}  // namespace unwrap::test
