#include "core/record/recordings_dir.h"

#include <QStandardPaths>
#include <QString>

namespace {
std::string& fixedDir() {
  static std::string dir;
  return dir;
}
}  // namespace

std::string recordingsDir() {
  if (!fixedDir().empty()) return fixedDir();
  return (QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Ardix/Recordings"))
      .toStdString();
}

void setRecordingsDir(const std::string& path) { fixedDir() = path; }
