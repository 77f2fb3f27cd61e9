#include "qt/shell/app_directories.h"

#include <QStandardPaths>
#include <QString>

namespace {
std::string g_recordings;
std::string g_exports;

std::string belowDocuments(const char* sub) {
  return (QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QString::fromLatin1(sub))
      .toStdString();
}

const char* const kRecordings = "/Ardix/Recordings";
const char* const kExports = "/Ardix/Exports";
}  // namespace

void setAppDirectories() {
  g_recordings = belowDocuments(kRecordings);
  g_exports = belowDocuments(kExports);
}

std::string recordingsDirectory() { return g_recordings.empty() ? belowDocuments(kRecordings) : g_recordings; }

std::string exportsDirectory() { return g_exports.empty() ? belowDocuments(kExports) : g_exports; }
