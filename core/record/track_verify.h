#pragma once
// Checks one track file as a reader would find it: the database's own
// integrity, its description, the schema of both tables, every frame row
// and whether each frame's pixels are wholly in its aux file; and counts the
// captures the track lacks. For diagnosis (lumaro-cli verify). Main thread.

#include <cstdint>
#include <string>
#include <vector>

struct TrackCheck {
  bool usable = false;         // opened, with a valid description
  bool schemaOk = false;       // both tables with the columns of the format
  std::int64_t frames = 0;     // rows of the track
  std::int64_t missing = 0;    // rows without readable header or complete pixels
  std::int64_t duplicates = 0;  // rows stored under the frame index of an earlier row
  // Captures absent between the track's first and last stored frame, from
  // the frames' capture indices (lost before the recorder, or dropped by
  // it). The files are sound without them: they do not make ok() false.
  std::int64_t gaps = 0;
  std::vector<std::string> problems;  // one line each, for people

  bool ok() const { return usable && schemaOk && missing == 0 && problems.empty(); }
};

TrackCheck verifyTrack(const std::string& trackFile);
