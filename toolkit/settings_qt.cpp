// Settings on Linux: QSettings' native format, an INI file under $XDG_CONFIG_HOME.
#include <QSettings>

#include "toolkit/settings.h"

namespace {

QSettings Store() { return {QSettings::NativeFormat, QSettings::UserScope, "Unwrap", "unwrap"}; }

}  // namespace

std::optional<std::string> ReadSetting(const std::string& name) {
  const QVariant value = Store().value(QString::fromStdString(name));
  // An INI value with a comma in it reads back as a list, which no setting of ours is.
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString().toStdString();
}

void WriteSetting(const std::string& name, const std::string& value) {
  QSettings store = Store();
  store.setValue(QString::fromStdString(name), QString::fromStdString(value));
  store.sync();
}
