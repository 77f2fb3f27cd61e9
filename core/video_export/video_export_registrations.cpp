// The video exporters, by the format names the export dialog offers.
#include "core/video_export/video_export.h"

namespace {
const RecordExportFactory_<VideoExport> mp4("MP4");
const RecordExportFactory_<VideoExport> mkv("MKV");
}  // namespace
