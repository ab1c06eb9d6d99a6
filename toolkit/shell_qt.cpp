// Drops on Qt: a form that accepts them receives each dropped set of local files as a
// WM_DROPFILES message, posted like the shell's, so the drag source is never kept waiting.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "toolkit/qt/impl.h"

struct HDROP__ {
  std::vector<std::string> paths;
};

namespace toolkit_qt {
namespace {

std::vector<std::string> LocalPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(ToPath(url.toLocalFile()));
  }
  return paths;
}

struct DropFinisher {
  void operator()(HDROP drop) const { DragFinish(drop); }
};

}  // namespace

void FormWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void FormWidget::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths = LocalPaths(event->mimeData());
  if (paths.empty()) return;
  event->acceptProposedAction();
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
