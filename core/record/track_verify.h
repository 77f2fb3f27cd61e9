#pragma once
// Checks one track file as a reader would find it: its description, the
// schema of both tables, every frame row and whether each frame's pixels are
// wholly in its aux file. For diagnosis (lumaro-cli verify). Main thread.

#include <cstdint>
#include <string>
#include <vector>

struct TrackCheck {
  bool usable = false;         // opened, with a valid description
  bool schemaOk = false;       // both tables with the columns of the format
  std::int64_t frames = 0;     // rows of the track
  std::int64_t missing = 0;    // rows without readable header or complete pixels
  std::vector<std::string> problems;  // one line each, for people

  bool ok() const { return usable && schemaOk && missing == 0 && problems.empty(); }
};

TrackCheck verifyTrack(const std::string& trackFile);
