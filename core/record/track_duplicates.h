#pragma once
// Two track files that describe the same track (a copy of a ".rec" made
// beside its original before editing, say) are one track: it is listed,
// played and exported once, from the file that is the track's own.

#include <string>
#include <vector>

#include "core/record/record_track_info.h"

struct DuplicateTrackFile {
  std::string ignored;  // the file left out
  std::string kept;     // the file that stands for the track
};

// Whether `a` rather than `b` (same track UID) stands for the track: the
// file whose name the track's description gives, else the one whose first
// pixel file is its own, else the first path in byte order.
bool preferTrackFile(const RecordTrackInfo& a, const RecordTrackInfo& b);

// Keeps one description per track UID (the preferred file, at the place of
// the track's first entry); the others are appended to `ignored` when given.
void dropDuplicateTracks(std::vector<RecordTrackInfo>& tracks, std::vector<DuplicateTrackFile>* ignored);
