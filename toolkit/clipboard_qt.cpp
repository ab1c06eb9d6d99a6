// The clipboard on Qt: the desktop's clipboard (on X11 the CLIPBOARD selection), as the bytes
// that its owner hands.
#include <QByteArray>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/clipboard.h"
#include "toolkit/qt/wayland_selection.h"
#include "toolkit/qt/x11_selection.h"

namespace {

constexpr char kUtf8Type[] = "text/plain;charset=utf-8";
constexpr char kTextType[] = "text/plain";
constexpr char kLatin1Target[] = "STRING";

QClipboard* System() {
  return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

// A compositor gives the clipboard to the window with the keyboard's focus alone, which is how
// Qt reaches it; a program with no window reaches it on a connection of its own.
toolkit_qt::WindowlessSelection::Found& NoWindow() {
  static toolkit_qt::WindowlessSelection::Found found;
  return found;
}

// That connection, where it is how this program reaches the clipboard: whichever platform Qt
// took for the error box, XWayland's included.
toolkit_qt::WindowlessSelection* Windowless() {
  return System() != nullptr ? NoWindow().selection.get() : nullptr;
}

constexpr const char* kWaylandTypes[] = {kUtf8Type, "UTF8_STRING", kTextType};

}  // namespace

TClipboard::Route TClipboard::ForNoWindow() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (qgetenv("WAYLAND_DISPLAY").isEmpty() ||
      (!platform.isEmpty() && !platform.startsWith("wayland"))) {
    return kReachable;
  }
  NoWindow() = toolkit_qt::WindowlessSelection::Connect();
  // A WAYLAND_DISPLAY that names no compositor leaves the clipboard to X11, where there is one.
  if (NoWindow().selection || !NoWindow().compositor) return kReachable;
  return NoWindow().seat ? kNoFocus : kNoSeat;
}

bool TClipboard::HasText() const {
  if (toolkit_qt::WindowlessSelection* control = Windowless()) {
    for (const std::string& type : control->Types()) {
      for (const char* text : kWaylandTypes) {
        if (type == text) return true;
      }
      if (type == kLatin1Target) return true;
    }
    return false;
  }
  const QMimeData* data = System() != nullptr ? System()->mimeData() : nullptr;
  return data != nullptr && (data->hasText() || data->hasFormat(kUtf8Type));
}

std::optional<TClipboardText> TClipboard::AsText() const {
  if (!HasText()) return std::nullopt;
  if (toolkit_qt::WindowlessSelection* control = Windowless()) {
    // The bytes as the owner hands them, in the first of the types of text that it offers.
    const std::vector<std::string> types = control->Types();
    const auto offers = [&](const char* type) {
      return std::find(types.begin(), types.end(), type) != types.end();
    };
    for (const char* type : kWaylandTypes) {
      if (!offers(type)) continue;
      std::optional<std::string> bytes = control->Receive(type);
      if (!bytes) return std::nullopt;
      return TClipboardText{.bytes = std::move(*bytes)};
    }
    std::optional<std::string> bytes = control->Receive(kLatin1Target);
    if (!bytes) return std::nullopt;
    return TClipboardText{.bytes = std::move(*bytes), .form = TClipboardText::kLatin1};
  }
  // Another program's text on X11 is asked for on the side; this program's own is at hand.
  if (QGuiApplication::platformName() == "xcb" && !System()->ownsClipboard()) {
    if (std::optional<toolkit_qt::SelectionBytes> got =
            toolkit_qt::ReadClipboardSelection({"UTF8_STRING", kUtf8Type, kLatin1Target})) {
      return TClipboardText{
          .bytes = std::move(got->bytes),
          .form = got->target == kLatin1Target ? TClipboardText::kLatin1 : TClipboardText::kUtf8};
    }
  }
  // Elsewhere (Wayland, this program's own text) the types of text hand their bytes as they are;
  // what is text in another way (a list of files) comes as Qt reads it.
  const QMimeData* data = System()->mimeData();
  for (const char* type : {kUtf8Type, kTextType}) {
    if (data->hasFormat(type)) return TClipboardText{.bytes = data->data(type).toStdString()};
  }
  return TClipboardText{.bytes = data->text().toStdString()};
}

void TClipboard::SetAsText(const TClipboardText& text) {
  if (System() == nullptr) return;
  if (toolkit_qt::WindowlessSelection* control = Windowless()) {
    // One copy of the bytes for all the types of UTF-8 text, which the server holds while it runs.
    using Bytes = toolkit_qt::WindowlessSelection::Bytes;
    const Bytes bytes = std::make_shared<const std::string>(text.bytes);
    const Bytes utf8 =
        text.form == TClipboardText::kLatin1
            ? std::make_shared<const std::string>(
                  QString::fromLatin1(text.bytes.data(), static_cast<qsizetype>(text.bytes.size()))
                      .toUtf8()
                      .toStdString())
            : bytes;
    std::vector<std::pair<std::string, Bytes>> offers;
    for (const char* type : kWaylandTypes) offers.emplace_back(type, utf8);
    if (text.form == TClipboardText::kLatin1) offers.emplace_back(kLatin1Target, bytes);
    control->Own(std::move(offers));
    return;
  }
  auto* data = new QMimeData;
  if (text.form == TClipboardText::kLatin1) {
    // Qt hands STRING in Latin-1 from the text, and the other targets its UTF-8.
    data->setText(
        QString::fromLatin1(text.bytes.data(), static_cast<qsizetype>(text.bytes.size())));
  } else {
    // The bytes as they are, under both names of UTF-8 text: UTF8_STRING comes from the first.
    const QByteArray bytes(text.bytes.data(), static_cast<qsizetype>(text.bytes.size()));
    data->setData(kTextType, bytes);
    data->setData(kUtf8Type, bytes);
  }
  System()->setMimeData(data);
}

void TClipboard::KeepUntilTaken() {
  if (toolkit_qt::WindowlessSelection* control = Windowless()) {
    control->ServeUntilTaken();
    return;
  }
  QClipboard* system = System();
  // Qt's offscreen and minimal platforms keep a clipboard inside the program, which nobody takes.
  const QString platform = QGuiApplication::platformName();
  if (system == nullptr || (platform != "xcb" && !platform.startsWith("wayland")) ||
      !system->ownsClipboard()) {
    return;
  }
  QEventLoop serving;
  QObject::connect(system, &QClipboard::changed, &serving, [&](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard && !system->ownsClipboard()) serving.quit();
  });
  serving.exec();
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}
