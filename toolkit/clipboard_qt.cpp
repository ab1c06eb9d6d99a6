// The clipboard on Qt: the desktop's clipboard (on X11 the CLIPBOARD selection), as UTF-8.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "toolkit/clipboard.h"

namespace {

QClipboard* System() {
  return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

bool TClipboard::HasText() const {
  const QMimeData* data = System() != nullptr ? System()->mimeData() : nullptr;
  return data != nullptr && data->hasText();
}

std::optional<std::string> TClipboard::AsText() const {
  if (!HasText()) return std::nullopt;
  return System()->text().toStdString();
}

void TClipboard::SetAsText(const std::string& utf8) {
  if (System() != nullptr) System()->setText(QString::fromUtf8(utf8));
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}
