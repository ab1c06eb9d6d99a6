// The program's texts on Qt: its translations, looked up by their English.
#include <QCoreApplication>

#include "toolkit/resources.h"

std::string LoadStr(unsigned, const char* english) {
  return QCoreApplication::translate("Unwrap", english).toStdString();
}
