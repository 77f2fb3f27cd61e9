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

  bool operator==(const RecordStats& o) const {
    return active == o.active && bytes == o.bytes && rate == o.rate && pending == o.pending && drops == o.drops;
  }
  bool operator!=(const RecordStats& o) const { return !(*this == o); }
};

// Creates (or restarts) the take's entry, starting its clock now.
void startTakeStatistics(const UID& take);
void stopTakeStatistics(const UID& take);
// Replaces one track's figures; ignored when the take has no entry.
void publishTrackStatistics(const UID& take, const UID& track, std::uint64_t bytes, std::int32_t pending,
                            std::int32_t drops);
// The take's sums; inactive when it has no entry.
RecordStats takeStatistics(const UID& take);
