/*
 * Reads the seven columns that describe a track from a statement row, starting at column `first`,
 * and binds the same seven in the same order, so a row written by one reads back through the
 * other. UIDs pass as their text form.
 */
#include "core/record/track_info_columns.h"

void readTrackInfoColumns(const Statement& s, int first, RecordTrackInfo& info) {
  info.track_uid = UID::parse(s.textAt(first));
  info.format = s.textAt(first + 1);
  info.take_uid = UID::parse(s.textAt(first + 2));
  info.take_name = s.textAt(first + 3);
  info.data_type = s.textAt(first + 4);
  info.track_type = s.textAt(first + 5);
  info.track_name = s.textAt(first + 6);
}

Statement& bindTrackInfoColumns(Statement& s, const RecordTrackInfo& info) {
  return s.bind(info.track_uid.toString())
      .bind(info.format)
      .bind(info.take_uid.toString())
      .bind(info.take_name)
      .bind(info.data_type)
      .bind(info.track_type)
      .bind(info.track_name);
}
