/*
 * Writes a RecordTrackInfo as one bracketed line of labelled fields, in the struct's order, for
 * logs and test output.
 */
#include "core/record/record_track_info.h"

#include <ostream>

std::ostream& operator<<(std::ostream& os, const RecordTrackInfo& i) {
  return os << "[" << "track_uid = " << i.track_uid << ", " << "fn = " << i.fn << ", " << "format = " << i.format
            << ", " << "take_uid = " << i.take_uid << ", " << "take_name = " << i.take_name << ", "
            << "data_type = " << i.data_type << ", " << "track_type = " << i.track_type << ", "
            << "track_name = " << i.track_name << "]";
}
