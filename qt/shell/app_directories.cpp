#include "qt/shell/app_directories.h"

#include "core/export/exports_dir.h"
#include "core/record/recordings_dir.h"

// The recorder and the exporter own the folders and their defaults below the
// documents folder; start-up only fixes those defaults for the rest of the run.
void setAppDirectories() {
  setRecordingsDir(recordingsDir());
  setExportsDir(exportsDir());
}

std::string recordingsDirectory() { return recordingsDir(); }

std::string exportsDirectory() { return exportsDir(); }
