#pragma once
// The seven columns that describe a track (track_uid, format, take_uid,
// take_name, data_type, track_type, track_name), read and bound in that
// order wherever a statement carries them.

#include "core/record/record_track_info.h"
#include "core/record/sqlite_statement.h"

// From the row's columns `first` .. `first` + 6.
void readTrackInfoColumns(const Statement& s, int first, RecordTrackInfo& info);
// Binds the seven at the statement's next positions.
Statement& bindTrackInfoColumns(Statement& s, const RecordTrackInfo& info);
