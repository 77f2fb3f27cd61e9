#pragma once
// Aux (pixel) files: opened for direct, unbuffered transfers where the file
// system allows it, and given their 512-byte header when new.

#include <string>

#include "core/async/uid.h"
#include "core/record/track_file.h"

// Opens `path`, creating it when `create` is set. A new file gets its header
// (magic, track UID, zeros) at once; `end` becomes the file size. A file
// that cannot be written is opened for reading; one that cannot be opened at
// all gets fd -1, and so does, for readers, a file whose header is not this
// track's (a pixel file of another track holds none of this one's pixels).
AuxFileRecord openAuxFile(const std::string& path, const UID& trackUid, bool create);
void closeAuxFile(AuxFileRecord& aux);

// Whether a file of `fileSize` bytes holds `size` bytes at `offset` in its
// pixel area (past the header): numbers read from a take file may be
// negative or near the 64-bit limit, and never overflow here.
bool auxRangeInside(std::int64_t offset, std::int64_t size, std::int64_t fileSize);
// Why the file at `path` holds no pixels of track `trackUid` ("missing",
// "a named pipe", "not this track's pixel file", ...); "" when it starts with
// the aux magic and `trackUid`. Never blocks on a file that is no regular
// file.
std::string auxFileProblem(const std::string& path, const UID& trackUid);
inline bool auxHeaderMatches(const std::string& path, const UID& trackUid) {
  return auxFileProblem(path, trackUid).empty();
}
