// The clipboard on Qt: the desktop's clipboard (on X11 the CLIPBOARD selection), as the bytes
// that its owner hands.
#include <QByteArray>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <utility>

#include "toolkit/clipboard.h"
#include "toolkit/qt/x11_selection.h"

namespace {

constexpr char kUtf8Type[] = "text/plain;charset=utf-8";
constexpr char kTextType[] = "text/plain";
constexpr char kLatin1Target[] = "STRING";

QClipboard* System() {
  return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

bool TClipboard::HasText() const {
  const QMimeData* data = System() != nullptr ? System()->mimeData() : nullptr;
  return data != nullptr && (data->hasText() || data->hasFormat(kUtf8Type));
}

std::optional<TClipboardText> TClipboard::AsText() const {
  if (!HasText()) return std::nullopt;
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
