/*
 * Looks up the export video formats by name in a fixed table; the lossy ones always export in
 * colour.
 */
#include "core/video_export/video_formats.h"

namespace {
const VideoFormat kFormats[] = {
    {"MP4", "mp4", "libx264", ".mp4", false},
    {"MKV", "matroska", "ffv1", ".mkv", true},
};
}  // namespace

const VideoFormat* findVideoFormat(const std::string& name) {
  for (const VideoFormat& f : kFormats)
    if (name == f.name) return &f;
  return nullptr;
}

bool exportsInColourAlways(const std::string& format) {
  const VideoFormat* f = findVideoFormat(format);
  // An unknown name gives false, as does the lossless "MKV".
  return f && !f->lossless;
}
