#include "core/export/exports_dir.h"

#include <QStandardPaths>
#include <QString>

namespace {
std::string& fixedDir() {
  static std::string dir;
  return dir;
}
}  // namespace

std::string exportsDir() {
  if (!fixedDir().empty()) return fixedDir();
  return (QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Ardix/Exports"))
      .toStdString();
}

void setExportsDir(const std::string& path) { fixedDir() = path; }
