/*
 * Returns the directory set through setExportsDir, held in a function-local static, or the
 * documents folder's Exports while it is empty.
 */
#include "core/export/exports_dir.h"

#include "core/record/recordings_dir.h"

namespace {
std::string& fixedDir() {
  static std::string dir;
  return dir;
}
}  // namespace

std::string exportsDir() {
  if (!fixedDir().empty()) return fixedDir();
  return ardixDocumentsFolder("Exports");
}

void setExportsDir(const std::string& path) { fixedDir() = path; }
