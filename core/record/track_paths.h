#pragma once
// Names of the files of a track in the recordings directory.

#include <string>

#include "core/record/record_track_info.h"

// The longest base name: a file system name holds 255 bytes, and the longest
// file of a track adds "-journal" (or ".aux" and up to ten digits) to it.
constexpr std::size_t kMaxTrackBaseNameBytes = 255 - 16;

// take_name cut at its first "(" and stripped of trailing blanks, then
// "-" track_name (when set), "-" the track UID's text; sanitised: ASCII
// letters, digits and "-" stay, a run of whitespace becomes one space, every
// other character goes (so no name can leave the directory). Shortened to
// kMaxTrackBaseNameBytes at the end of the take name's part (then of the
// track name's); leading "-" dropped, so the name never reads as an option.
// The description inside the file keeps the whole names.
std::string trackBaseName(const RecordTrackInfo& info);
// <recordings directory>/<base>.rec; creates the directory if missing.
std::string trackPath(const RecordTrackInfo& info);
// The track file path with its extension replaced by ".aux" + number.
std::string auxPath(const std::string& trackFile, int number);
