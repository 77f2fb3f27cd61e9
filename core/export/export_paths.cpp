/*
 * Builds export names from take and track info. Names are reduced to ASCII letters and digits, a
 * head is trimmed so that head plus tail fits 255 bytes, and the track, video and image builders
 * join a take folder with a fitted file name. staysInside rejects relative paths that are absolute
 * or have dot components.
 */
#include "core/export/export_paths.h"

std::string exportNamePart(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // "Take 1é" gives "Take_1_": the space gives "_" and é, two bytes starting with 0xC3, one "_";
    // a stray continuation byte gives its own.
    out += keep ? char(c) : '_';
    // A UTF-8 character gives one "_": its continuation bytes give none.
    if (c >= 0xC0)
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
  }
  return out;
}

std::string fitExportName(std::string head, const std::string& tail) {
  if (head.size() + tail.size() > kMaxExportNameBytes)
    head.resize(tail.size() < kMaxExportNameBytes ? kMaxExportNameBytes - tail.size() : 0);
  std::string name = head + tail;
  if (name.size() > kMaxExportNameBytes) name.resize(kMaxExportNameBytes);
  return name;
}

namespace {

// No name starts with "-" (a tool given it would read an option): a take
// without a name is its UID alone.
std::string takeFolder(const RecordTrackInfo& track) {
  const std::string take = exportNamePart(track.take_name);
  return take.empty() ? track.take_uid.toString() : fitExportName(take, "-" + track.take_uid.toString());
}

std::string trackPart(const RecordTrackInfo& track) {
  std::string part = exportNamePart(track.track_type);
  if (!track.track_name.empty()) part += "-" + exportNamePart(track.track_name);
  return part;
}

std::string regionTail(int region, const std::string& extension) {
  return (region >= 0 ? "-" + std::to_string(region) : std::string()) + extension;
}

}  // namespace

std::string trackExportName(const RecordTrackInfo& track, int region, const std::string& extension) {
  return takeFolder(track) + "/" + fitExportName(trackPart(track), regionTail(region, extension));
}

std::string videoExportName(const RecordTrackInfo& track, int region, const std::string& extension) {
  // The take's name leads, so a video copied out of its folder still says
  // which take it shows.
  const std::string take = exportNamePart(track.take_name);
  const std::string head = take.empty() ? trackPart(track) : take + "-" + trackPart(track);
  return takeFolder(track) + "/" + fitExportName(head, regionTail(region, extension));
}

std::string imageExportPath(const RecordTrackInfo& track, int region, std::int32_t index,
                            const std::string& extension) {
  // The cast makes a negative index unsigned, so -1 names frame 4294967295 and no frame name holds
  // a minus sign.
  return trackExportName(track, region) + "/" + std::to_string(std::uint32_t(index)) + extension;
}

bool staysInside(const std::string& relativePath) {
  if (relativePath.empty() || relativePath.front() == '/') return false;
  std::size_t start = 0;
  // "<=" visits the empty component after a final "/"; empty components pass, so "a//b/" is inside
  // and "a/../b" is not.
  while (start <= relativePath.size()) {
    std::size_t end = relativePath.find('/', start);
    if (end == std::string::npos) end = relativePath.size();
    const std::string part = relativePath.substr(start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}
