/*
 * Opens a track file for reading and walks its frame rows in index order, filling a TrackCheck
 * with counts of rows, duplicated indices, unreadable headers and image pixels not wholly inside
 * their aux file, plus one line of text per fault. The database's integrity check and both tables'
 * column lists come before the walk. A sqlite_error anywhere after opening ends the walk and
 * becomes one more problem line, and the counts gathered so far are kept. Each aux file is checked
 * and sized once, then cached by its number.
 */
#include "core/record/track_verify.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/image/frame_gap_counter.h"
#include "core/record/aux_file.h"
#include "core/record/file_system.h"
#include "core/record/frame_serialize.h"
#include "core/record/track_file.h"
#include "core/record/track_paths.h"
#include "core/record/track_read_problems.h"
#include "core/record/track_store.h"

namespace {

// Compared as whole strings with the output of columns(), so column order, names and lower-case
// types must all match exactly.
const char kTrackInfoColumns[] =
    "track_uid text,format text,take_uid text,take_name text,data_type text,track_type text,track_name text";
const char kDataColumns[] = "track_uid blob,frame_index int8,data blob,aux_index int,aux_offset int8";
// The first few faults SQLite finds in the file's pages and indexes.
const char kIntegritySql[] = "pragma integrity_check(5);";

// "name type,..." with types in lower case (SQLite reports some in upper).
std::string columns(TrackFile& f, const std::string& table) {
  std::string out;
  // table_info gives one row per column, with the name in column 1 and the declared type in column
  // 2; the table name goes into the SQL unquoted.
  Statement s(f.connection()->handle(), "pragma table_info(" + table + ");");
  s.execute();
  while (s.next()) {
    std::string type = s.textAt(2);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    // No comma comes before the first entry because out is still empty then.
    out += (out.empty() ? "" : ",") + s.textAt(1) + " " + type;
  }
  return out;
}

void checkIntegrity(TrackFile& f, TrackCheck& c, const std::string& trackFile) {
  // A sound file yields the single row "ok"; a damaged one yields up to five messages, each
  // becoming its own problem line.
  Statement s(f.connection()->handle(), kIntegritySql);
  s.execute();
  while (s.next())
    if (s.textAt(0) != "ok") c.problems.push_back(trackFile + ": database damaged: " + s.textAt(0));
}

// Whether the blob is a whole frame of `dataType` (an image frame's header
// and descriptor; its pixels are checked apart). Throws SerializeBufferError.
void readFrame(const std::string& dataType, SerializeBuffer& blob, ImageFrame& image, RecordedImageShape& shape) {
  // Data types other than these three are not parsed, so their rows never count as missing.
  if (dataType == FrameTypeName<ImageFrame>::value) {
    // Only the header and descriptor are read here; shape.bytes() later gives the pixel byte count
    // that must fit in the aux file.
    shape = readImageShape(blob, image);
  } else if (dataType == FrameTypeName<AuxFrame>::value) {
    AuxFrame frame;
    deserializeFrame(blob, frame);
  } else if (dataType == FrameTypeName<MarkerFrame>::value) {
    MarkerFrame frame;
    deserializeFrame(blob, frame);
  }
}

// "2 frames stored under the index of another (frame indices 40, 80)".
std::string duplicatesText(std::int64_t count, const std::vector<std::int64_t>& indices, bool more) {
  // Example: count 3, indices {40, 80}, more false gives "3 frames stored under the frame index of
  // another (frame indices 40, 80): playback shows one of each".
  std::string text = std::to_string(count) + " frames stored under the frame index of another (frame indices ";
  for (std::size_t i = 0; i < indices.size(); ++i) text += (i ? ", " : "") + std::to_string(indices[i]);
  return text + (more ? ", ...)" : ")") + ": playback shows one of each";
}

}  // namespace

TrackCheck verifyTrack(const std::string& trackFile) {
  TrackCheck c;
  TrackFileRef f = openForRead(trackFile);
  // With usable false, ok() is false and no further check runs.
  if (!f->connected()) {
    c.problems.push_back(trackFile + ": not a usable track file");
    return c;
  }
  c.usable = true;
  const RecordTrackInfo& info = f->info();
  try {
    checkIntegrity(*f, c, trackFile);
    c.schemaOk = columns(*f, "track_info") == kTrackInfoColumns && columns(*f, "data") == kDataColumns;
    if (!c.schemaOk) c.problems.push_back(trackFile + ": tables differ from the track file format");
    for (const std::string& p : trackReadProblems(*f)) c.problems.push_back(trackFile + ": " + p);
    // Ordering by frame_index, then rowid, puts rows with equal indices next to each other, which
    // the duplicate count depends on.
    Statement rows(f->connection()->handle(),
                   "select frame_index,data,aux_index,aux_offset from data where track_uid=? order by frame_index, "
                   "rowid;");
    rows.bindBlob(info.track_uid.bytes().data(), 16).execute();
    std::map<int, std::int64_t> auxSizes;  // -1: missing or foreign
    const bool images = info.data_type == FrameTypeName<ImageFrame>::value;
    FrameGapCounter gaps;
    std::int64_t previous = 0;
    std::vector<std::int64_t> duplicated;  // the first few indices stored twice
    bool moreDuplicated = false;
    while (rows.next()) {
      const std::int64_t index = rows.int64At(0);
      // The test c.frames > 0 skips the first row, whose previous is only the initial 0. Example:
      // indices 40, 40, 40, 80, 80 give duplicates 3 and duplicated {40, 80}.
      if (c.frames > 0 && index == previous) {
        ++c.duplicates;
        if (duplicated.empty() || duplicated.back() != index) {
          // At most five distinct indices are listed; any further one sets moreDuplicated, so the
          // text ends in "...".
          if (duplicated.size() < 5) duplicated.push_back(index);
          else moreDuplicated = true;
        }
      }
      previous = index;
      ++c.frames;
      const auto blob = rows.blobAt(1);
      SerializeBuffer buffer(blob.first, blob.second);
      ImageFrame frame;
      RecordedImageShape shape;
      try {
        readFrame(info.data_type, buffer, frame, shape);
      } catch (const SerializeBufferError&) {
        ++c.missing;
        continue;
      }
      if (!images) continue;
      c.gaps += gaps.add(frame);
      // An image frame's pixels are in an aux file, or nowhere.
      const AuxLocation aux = auxLocationAt(rows, 2);
      // Number -1 also covers stored values that are not integers or are out of range.
      if (aux.number < 0) {
        ++c.missing;
        continue;
      }
      auto size = auxSizes.find(aux.number);
      if (size == auxSizes.end()) {
        const std::string path = auxPath(trackFile, aux.number);
        const std::string problem = auxFileProblem(path, info.track_uid);
        if (!problem.empty()) c.problems.push_back(path + ": " + problem);
        // A file with a problem is reported once and cached as -1, so later frames in it neither
        // repeat the problem nor read its size again.
        size = auxSizes.emplace(aux.number, problem.empty() ? fileSize(path) : -1).first;
      }
      if (!auxRangeInside(aux.offset, shape.bytes(), size->second)) ++c.missing;
    }
    // Reported only after the walk, once the list of indices is complete.
    if (c.duplicates > 0) c.problems.push_back(trackFile + ": " + duplicatesText(c.duplicates, duplicated, moreDuplicated));
  } catch (const sqlite_error& e) {
    c.problems.push_back(trackFile + ": " + e.what());
  }
  return c;
}
