#pragma once
// What keeps a reader from reading the whole of a track, beyond single
// frames: rows no reader of this track ever sees, or a data type no reader
// knows. The checker and the export both refuse to call such a track done.
// Main thread.

#include <string>
#include <vector>

#include "core/record/track_file.h"

// One line per problem, for people (without the file's name); empty for a
// track readers can read whole. Throws sqlite_error (a database SQLite finds
// malformed).
std::vector<std::string> trackReadProblems(TrackFile& file);
