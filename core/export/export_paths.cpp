#include "core/export/export_paths.h"

std::string exportNamePart(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) c = '_';
  }
  return out;
}

std::string trackExportName(const RecordTrackInfo& track, int region) {
  std::string path = exportNamePart(track.take_name) + "-" + track.take_uid.toString() + "/" +
                     exportNamePart(track.track_type);
  if (!track.track_name.empty()) path += "-" + exportNamePart(track.track_name);
  if (region >= 0) path += "-" + std::to_string(region);
  return path;
}

std::string imageExportPath(const RecordTrackInfo& track, int region, std::int32_t index,
                            const std::string& extension) {
  return trackExportName(track, region) + "/" + std::to_string(std::uint32_t(index)) + extension;
}

bool staysInside(const std::string& relativePath) {
  if (relativePath.empty() || relativePath.front() == '/') return false;
  std::size_t start = 0;
  while (start <= relativePath.size()) {
    std::size_t end = relativePath.find('/', start);
    if (end == std::string::npos) end = relativePath.size();
    const std::string part = relativePath.substr(start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}
