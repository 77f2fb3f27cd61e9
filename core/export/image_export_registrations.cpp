// The image exporters, by the format names the export dialog offers.
#include "core/export/image_export.h"

namespace {
const RecordExportFactory_<ImageExport> jpg("JPG");
const RecordExportFactory_<ImageExport> png("PNG");
}  // namespace
