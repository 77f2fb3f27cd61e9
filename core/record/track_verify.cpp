#include "core/record/track_verify.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/record/aux_file.h"
#include "core/record/file_system.h"
#include "core/record/frame_serialize.h"
#include "core/record/track_file.h"
#include "core/record/track_paths.h"

namespace {

const char kTrackInfoColumns[] =
    "track_uid text,format text,take_uid text,take_name text,data_type text,track_type text,track_name text";
const char kDataColumns[] = "track_uid blob,frame_index int8,data blob,aux_index int,aux_offset int8";

// "name type,..." with types in lower case (SQLite reports some in upper).
std::string columns(TrackFile& f, const std::string& table) {
  std::string out;
  Statement s(f.connection()->handle(), "pragma table_info(" + table + ");");
  s.execute();
  while (s.next()) {
    std::string type = s.textAt(2);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    out += (out.empty() ? "" : ",") + s.textAt(1) + " " + type;
  }
  return out;
}

}  // namespace

TrackCheck verifyTrack(const std::string& trackFile) {
  TrackCheck c;
  TrackFileRef f = openForRead(trackFile);
  if (!f->connected()) {
    c.problems.push_back(trackFile + ": not a usable track file");
    return c;
  }
  c.usable = true;
  const RecordTrackInfo& info = f->info();
  try {
    c.schemaOk = columns(*f, "track_info") == kTrackInfoColumns && columns(*f, "data") == kDataColumns;
    if (!c.schemaOk) c.problems.push_back(trackFile + ": tables differ from the track file format");
    Statement rows(f->connection()->handle(),
                   "select frame_index,data,aux_index,aux_offset from data where track_uid=? order by frame_index;");
    rows.bindBlob(info.track_uid.bytes().data(), 16).execute();
    std::map<int, std::int64_t> auxSizes;  // -1: missing or foreign
    const bool images = info.data_type == FrameTypeName<ImageFrame>::value;
    while (rows.next()) {
      ++c.frames;
      const auto blob = rows.blobAt(1);
      SerializeBuffer buffer(blob.first, blob.second);
      const int aux = rows.isNull(2) ? -1 : rows.int32At(2);
      ImageFrame frame;
      RecordedImageShape shape;
      try {
        if (images) shape = readImageShape(buffer, frame);
      } catch (const SerializeBufferError&) {
        ++c.missing;
        continue;
      }
      if (!images) continue;
      // An image frame's pixels are in an aux file, or nowhere.
      if (aux < 0) {
        ++c.missing;
        continue;
      }
      auto size = auxSizes.find(aux);
      if (size == auxSizes.end()) {
        const std::string path = auxPath(trackFile, aux);
        const bool good = auxHeaderMatches(path, info.track_uid);
        if (!good) c.problems.push_back(path + ": missing, or not this track's pixel file");
        size = auxSizes.emplace(aux, good ? fileSize(path) : -1).first;
      }
      if (!auxRangeInside(rows.int64At(3), shape.bytes(), size->second)) ++c.missing;
    }
  } catch (const sqlite_error& e) {
    c.problems.push_back(trackFile + ": " + e.what());
  }
  return c;
}
