// The application object on Qt Widgets.
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QtGlobal>
#include <vector>

#include "runtime/errors.h"
#include "toolkit/qt/impl.h"

namespace {

// The application object lives until the program's end; Run takes down its forms and Qt.
std::unique_ptr<TApplication> the_application = std::make_unique<TApplication>();

constexpr char kFallback[] = "offscreen";

bool NamesOffscreen(const QByteArray& platforms) {
  for (const QByteArray& name : platforms.split(';')) {
    if (name.split(':').value(0).trimmed() == kFallback) return true;
  }
  return false;
}

// The platforms to try: the one asked for, or the desktop's, then one that needs no display.
// Without it Qt would abort where there is no display.
QByteArray PlatformList() {
  QByteArray list = qgetenv("QT_QPA_PLATFORM");
  if (list.isEmpty()) {
    const bool wayland_session = qgetenv("XDG_SESSION_TYPE").split(';').contains("wayland") &&
                                 !qgetenv("WAYLAND_DISPLAY").isEmpty();
    // A Wayland display is a socket in the runtime folder unless named by its full path; without
    // either the client library could only fail, and would say so on standard error.
    const bool wayland_reachable =
        !qgetenv("XDG_RUNTIME_DIR").isEmpty() || qgetenv("WAYLAND_DISPLAY").startsWith('/');
    list = wayland_session ? "wayland;xcb" : wayland_reachable ? "xcb;wayland" : "xcb";
  }
  if (!NamesOffscreen(list)) list += QByteArray(";") + kFallback;
  return list;
}

// While the platforms are tried, Qt's messages wait: the plugins' complaints are expected,
// and without a display nothing of the attempt is news.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::vector<HeldMessage>* held_messages = nullptr;
QtMessageHandler passed_on = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt aborts after a fatal message: that one is said at once.
  if (type == QtFatalMsg && passed_on != nullptr) passed_on(type, context, text);
  held_messages->push_back({type, context.category, text});
}

void ReplayMessages(const std::vector<HeldMessage>& messages) {
  for (const HeldMessage& m : messages) {
    if (m.category.startsWith("qt.qpa.")) continue;
    QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
    qt_message_output(m.type, context, m.text);
  }
}

}  // namespace

TApplication* Application = the_application.get();

namespace toolkit_qt {

QString FromCaption(const std::string& text) { return QString::fromUtf8(text); }
QString FromPath(const std::string& path) { return QFile::decodeName(path.c_str()); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace toolkit_qt

TApplication::TApplication() : TComponent(nullptr), impl_(std::make_unique<Impl>()) {}

TApplication::~TApplication() {
  // Widgets and timers go while the toolkit they belong to still exists.
  DestroyComponents();
  // Run normally takes Qt down; from the program's exit handlers that would crash, so a Qt
  // still standing then is left to the end of the process.
  if (impl_->app_ != nullptr) static_cast<void>(impl_->app_.release());
}

bool TApplication::Initialize(int& argc, char** argv) {
  argc_ = argc;
  argv_ = argv;
  // A host application that already exists (a test's) is shared, not replaced.
  if (QApplication::instance() != nullptr) return true;

  const QByteArray platforms = PlatformList();
  impl_->qt_args_ = {argc > 0 ? argv[0] : "unwrap", "-platform", platforms.toStdString()};
  impl_->qt_argv_.clear();
  for (std::string& arg : impl_->qt_args_) impl_->qt_argv_.push_back(arg.data());
  impl_->qt_argv_.push_back(nullptr);
  impl_->qt_argc_ = static_cast<int>(impl_->qt_args_.size());

  std::vector<HeldMessage> messages;
  held_messages = &messages;
  passed_on = qInstallMessageHandler(HoldMessage);
  impl_->app_ = std::make_unique<QApplication>(impl_->qt_argc_, impl_->qt_argv_.data());
  qInstallMessageHandler(passed_on);
  held_messages = nullptr;

  // A platform that shows nothing is no display either: an error box there would wait for a
  // click that cannot come. The project's tests keep their window in-process on it.
  const QString platform = QGuiApplication::platformName();
  const bool shows_nothing = platform == kFallback || platform == "minimal";
  if (shows_nothing && qgetenv("UNWRAP_TEST_WINDOW") != "1") {
    impl_->app_.reset();
    return false;
  }
  ReplayMessages(messages);
  // The program's texts in the first of the user's interface languages that it has them in;
  // English, their own language, needs none.
  auto* translator = new QTranslator(impl_->app_.get());
  if (translator->load(QLocale(), "unwrap", "_", ":/i18n")) {
    QCoreApplication::installTranslator(translator);
  }
  // The window closing ends nothing by itself: the main form's Close does.
  QApplication::setQuitOnLastWindowClosed(false);
  // The installed theme's icon has a drawing for each size; a build that is not installed has
  // its own 48 px one.
  QApplication::setWindowIcon(QIcon::fromTheme("unwrap", QIcon(":/unwrap/unwrap.png")));
  QGuiApplication::setDesktopFileName("unwrap");
  return true;
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  // The desktop's task list names the program by its application name.
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::setApplicationName(toolkit_qt::FromPath(title));
  }
}

void TApplication::Run() {
  if (!terminated_) {
    if (main_form_ != nullptr) main_form_->Show();
    QApplication::exec();
  }
  // Qt cannot be torn down from the program's exit handlers, so everything goes here, forms
  // first; what Run leaves behind is ExitCode.
  DestroyComponents();
  main_form_ = nullptr;
  impl_->app_.reset();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Terminate() {
  terminated_ = true;
  // Ends the event loop once control is back in it, and a modal box's loop at once, as a quit
  // message would; a nested ProcessMessages carries on.
  QCoreApplication::exit(ExitCode);
}

void TApplication::ShowException(const std::exception& e) {
  QWidget* parent = nullptr;
  if (main_form_ != nullptr && main_form_->Visible()) parent = main_form_->impl()->widget();
  QMessageBox box(QMessageBox::Critical, toolkit_qt::FromPath(title_),
                  QString::fromLocal8Bit(unwrap::MessageText(e.what())), QMessageBox::Ok, parent);
  box.exec();
}
