#pragma once
// Names of the files of a track in the recordings directory.

#include <string>

#include "core/record/record_track_info.h"

// take_name cut at its first "(" and stripped of trailing blanks, then
// "-" track_name (when set), "-" the track UID's text; sanitised: ASCII
// letters, digits and "-" stay, a run of whitespace becomes one space, every
// other character goes (so no name can leave the directory).
std::string trackBaseName(const RecordTrackInfo& info);
// <recordings directory>/<base>.rec; creates the directory if missing.
std::string trackPath(const RecordTrackInfo& info);
// The track file path with its extension replaced by ".aux" + number.
std::string auxPath(const std::string& trackFile, int number);
