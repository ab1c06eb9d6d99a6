// The open dialog on Qt: Qt's own file dialog, the same on every desktop.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "toolkit/qt/impl.h"

namespace {

// The filter's types as Qt names them, "Name (patterns)", each pattern as this host's wildcard:
// Windows' *.* is every file, where on POSIX it would leave out names without a dot.
QStringList NameFilters(const std::string& filter) {
  const QStringList parts = toolkit_qt::FromCaption(filter).split('|');
  QStringList types;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    // The patterns that the name shows are those that it filters by.
    if (const qsizetype open = name.lastIndexOf(" ("); open > 0 && name.endsWith(')'))
      name.truncate(open);
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == "*.*") pattern = "*";
    }
    types << name + " (" + patterns.join(' ') + ")";
  }
  return types;
}

}  // namespace

TOpenDialog::TOpenDialog(TForm* Owner, TOpenOptions options)
    : TComponent(Owner), form_(Owner), options_(options), impl_(std::make_unique<Impl>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() {
  using toolkit_qt::FromPath;
  QFileDialog dialog(form_ != nullptr ? form_->impl()->widget() : nullptr);
  // Any name may be confirmed, also one that names no file yet.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled((options_ & ofEnableSizing) != 0);
  if (const QStringList types = NameFilters(Filter); !types.isEmpty()) dialog.setNameFilters(types);

  const QString dir =
      QFileInfo(FromPath(initial_dir_.empty() ? "." : initial_dir_)).absoluteFilePath();
  dialog.setDirectory(dir);
  if (!file_name_.empty()) {
    const QString name = FromPath(file_name_);
    // selectFile would move the dialog to the name's own folder; the starting folder wins,
    // and a name from elsewhere stands in the field as the full path it is.
    auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (QFileInfo(name).absolutePath() == QDir(dir).absolutePath() || field == nullptr) {
      dialog.selectFile(name);
    } else {
      field->setText(name);
    }
  }

  impl_->dialog_ = &dialog;
  const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  impl_->dialog_ = nullptr;
  if (!confirmed) return false;
  file_name_ =
      toolkit_qt::ToPath(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
  return true;
}
