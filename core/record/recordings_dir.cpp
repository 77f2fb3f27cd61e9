/*
 * Resolves the recordings directory. A path stored by setRecordingsDir wins; otherwise the
 * documents location is asked again on every call.
 */
#include "core/record/recordings_dir.h"

#include <QStandardPaths>
#include <QString>

namespace {
// A function-local static is built on first use, so no other file's static initialiser can read it
// before it exists.
std::string& fixedDir() {
  static std::string dir;
  return dir;
}
}  // namespace

std::string ardixDocumentsFolder(const std::string& name) {
  return (QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Ardix/") +
          QString::fromStdString(name))
      .toStdString();
}

std::string recordingsDir() {
  if (!fixedDir().empty()) return fixedDir();
  return ardixDocumentsFolder("Recordings");
}

void setRecordingsDir(const std::string& path) { fixedDir() = path; }
