#pragma once
// The description of one recorded track, as stored in its track file.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/async/uid.h"

inline constexpr const char kRawFormat[] = "raw";

struct RecordTrackInfo {
  UID track_uid;            // unset: all bytes 0xFF
  std::string fn;           // full path of the ".rec" file
  std::string format;       // "raw"
  UID take_uid;
  std::string take_name;
  std::string data_type;    // "imagef", "markerf" or "auxf"
  std::string track_type;   // chosen by the recorder, e.g. "images"
  std::string track_name;
  std::int64_t created = 0;  // seconds since 1970-01-01 UTC

  bool operator==(const RecordTrackInfo& o) const {
    return track_uid == o.track_uid && fn == o.fn && format == o.format && take_uid == o.take_uid &&
           take_name == o.take_name && data_type == o.data_type && track_type == o.track_type &&
           track_name == o.track_name && created == o.created;
  }
  bool operator!=(const RecordTrackInfo& o) const { return !(*this == o); }
};

// "[track_uid = ..., fn = ..., ..., track_name = ...]" (created not shown).
std::ostream& operator<<(std::ostream& os, const RecordTrackInfo& info);
