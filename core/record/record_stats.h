#pragma once
// Write figures of the running take, and the process-wide registry the track
// stores report into. Main thread only.

#include <cstdint>

#include "core/async/uid.h"

struct RecordStats {
  bool active = false;       // a take is recording and has a statistics entry
  std::uint64_t bytes = 0;   // pixel bytes written by all its tracks
  double rate = 0;           // bytes per second since the take started
  std::int32_t pending = 0;  // aux writes still pending, all tracks
  std::int32_t drops = 0;    // frames dropped at the pending limit, all tracks
  // Captures the take lacks although its tracks' sources produced them: the
  // gaps in the capture index of the frames that reached the tracks (lost in
  // stitching or delivery), and frames that could not be stored. With drops,
  // everything missing between a track's first and last frame.
  std::int64_t missing = 0;
  std::int64_t frames = 0;  // frames stored (pixels and row in the files), all tracks

  bool operator==(const RecordStats& o) const {
    return active == o.active && bytes == o.bytes && rate == o.rate && pending == o.pending && drops == o.drops &&
           missing == o.missing && frames == o.frames;
  }
  bool operator!=(const RecordStats& o) const { return !(*this == o); }
};

// Creates (or restarts) the take's entry, starting its clock now.
void startTakeStatistics(const UID& take);
void stopTakeStatistics(const UID& take);
// Replaces one track's figures; ignored when the take has no entry.
void publishTrackStatistics(const UID& take, const UID& track, std::uint64_t bytes, std::int32_t pending,
                            std::int32_t drops);
// Replaces one track's count of missing captures; ignored likewise.
void publishTrackMissing(const UID& take, const UID& track, std::int64_t missing);
// Replaces one track's count of stored frames; ignored likewise.
void publishTrackStored(const UID& take, const UID& track, std::int64_t frames);
// The take's sums; inactive when it has no entry.
RecordStats takeStatistics(const UID& take);
