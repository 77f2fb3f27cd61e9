#include "qt/shell/app_directories.h"

#include <QStandardPaths>
#include <QString>

#include "core/export/exports_dir.h"
#include "core/record/recordings_dir.h"

namespace {
std::string belowDocuments(const char* sub) {
  return (QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QString::fromLatin1(sub))
      .toStdString();
}
}  // namespace

// The recorder and the exporter own the folders; start-up only fixes them
// for the rest of the run.
void setAppDirectories() {
  setRecordingsDir(belowDocuments("/Ardix/Recordings"));
  setExportsDir(belowDocuments("/Ardix/Exports"));
}

std::string recordingsDirectory() { return recordingsDir(); }

std::string exportsDirectory() { return exportsDir(); }
