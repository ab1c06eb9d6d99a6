// Drops on Qt: a form that accepts them receives each dropped set of local files as a
// WM_DROPFILES message, posted like the shell's, so the drag source is never kept waiting.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <algorithm>
#include <cstring>

#include "toolkit/qt/impl.h"

struct HDROP__ {
  std::vector<std::string> paths;
};

namespace toolkit_qt {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a local file's URI as the bytes it was made from, or "" for any other URI. The
// name's bytes may be in any encoding (CP1251 from an old archive): they never pass through
// text, which would take what is not UTF-8 for replacement characters.
std::string PathOfFileUri(const QByteArray& uri) {
  if (!uri.startsWith("file:/")) return {};
  QByteArray rest = uri.mid(5);
  // With an authority, it names this machine: empty or "localhost".
  if (rest.startsWith("//")) {
    rest = rest.mid(2);
    if (rest.startsWith("localhost/")) rest = rest.mid(9);
    if (!rest.startsWith('/')) return {};
  }
  std::string path;
  for (qsizetype i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '?' || c == '#') break;
    if (c == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 &&
        HexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      path += c;
    }
  }
  return path;
}

std::vector<std::string> LocalPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  const QString kUriList = "text/uri-list";
  if (data != nullptr && data->hasFormat(kUriList)) {
    // One URI a line, lines ended by CR LF; a line that starts with # is a comment.
    for (QByteArray line : data->data(kUriList).split('\n')) {
      line = line.trimmed();
      if (line.isEmpty() || line.startsWith('#')) continue;
      if (std::string path = PathOfFileUri(line); !path.empty()) paths.push_back(std::move(path));
    }
  }
  return paths;
}

struct DropFinisher {
  void operator()(HDROP drop) const { DragFinish(drop); }
};

}  // namespace

namespace {

// Local files that may be copied: the window reads them and never takes them away, so the drop
// is a copy (the copy cursor), whatever the source proposed. A move would tell a file manager
// to delete the files once they are dropped.
bool TakesAsCopy(QDropEvent* event) {
  if ((event->possibleActions() & Qt::CopyAction) == 0) return false;
  if (LocalPaths(event->mimeData()).empty()) return false;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

}  // namespace

void FormWidget::dragEnterEvent(QDragEnterEvent* event) { TakesAsCopy(event); }

void FormWidget::dropEvent(QDropEvent* event) {
  if (!TakesAsCopy(event)) return;
  std::vector<std::string> paths = LocalPaths(event->mimeData());
  std::shared_ptr<HDROP__> drop(new HDROP__{std::move(paths)}, DropFinisher());
  // Queued on this window: a set still waiting when the window goes is freed with it.
  QMetaObject::invokeMethod(
      this,
      [this, drop] {
        if (!form_.OnDropFiles) return;
        TWMDropFiles message{WM_DROPFILES, drop.get(), 0};
        Dispatch([&] { form_.OnDropFiles(message); });
      },
      Qt::QueuedConnection);
}

}  // namespace toolkit_qt

void DragAcceptFiles(HWND window, bool accept) {
  if (window != nullptr) reinterpret_cast<toolkit_qt::FormWidget*>(window)->setAcceptDrops(accept);
}

unsigned DragQueryFileA(HDROP drop, unsigned index, char* buffer, unsigned size) {
  if (drop == nullptr) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<unsigned>(drop->paths.size());
  if (index >= drop->paths.size()) return 0;
  const std::string& path = drop->paths[index];
  if (buffer == nullptr) return static_cast<unsigned>(path.size());
  if (size == 0) return 0;
  const size_t n = std::min<size_t>(path.size(), size - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = '\0';
  return static_cast<unsigned>(n);
}

void DragFinish(HDROP drop) { delete drop; }

bool DroppedNameIsExact(HDROP, unsigned) { return true; }
