/*
 * Keeps per-take, per-track write figures in a process-wide map: track stores replace their own
 * figures, and takeStatistics sums a take's tracks and derives its byte rate.
 */
#include "core/record/record_stats.h"

#include <map>

#include "core/record/record_clock.h"

namespace {

struct TrackFigures {
  std::uint64_t bytes = 0;
  std::int32_t pending = 0;
  std::int32_t drops = 0;
  std::int64_t missing = 0;
  std::int64_t frames = 0;
};

struct TakeEntry {
  std::uint64_t start = 0;
  std::map<UID, TrackFigures> tracks;
};

std::map<UID, TakeEntry>& registry() {
  static std::map<UID, TakeEntry> r;
  return r;
}

}  // namespace

void startTakeStatistics(const UID& take) {
  TakeEntry& e = registry()[take];
  e.start = recordNowMicros();
  // Restarting drops the figures of the previous run.
  e.tracks.clear();
}

// Later reports for the take are then ignored and its statistics read inactive.
void stopTakeStatistics(const UID& take) { registry().erase(take); }

void publishTrackStatistics(const UID& take, const UID& track, std::uint64_t bytes, std::int32_t pending,
                            std::int32_t drops) {
  auto it = registry().find(take);
  if (it == registry().end()) return;
  // The first report of a track creates its entry with zeros.
  TrackFigures& f = it->second.tracks[track];
  f.bytes = bytes;
  f.pending = pending;
  f.drops = drops;
}

void publishTrackMissing(const UID& take, const UID& track, std::int64_t missing) {
  auto it = registry().find(take);
  if (it == registry().end()) return;
  it->second.tracks[track].missing = missing;
}

void publishTrackStored(const UID& take, const UID& track, std::int64_t frames) {
  auto it = registry().find(take);
  if (it == registry().end()) return;
  it->second.tracks[track].frames = frames;
}

RecordStats takeStatistics(const UID& take) {
  RecordStats s;
  auto it = registry().find(take);
  if (it == registry().end()) return s;
  for (const auto& t : it->second.tracks) {
    s.bytes += t.second.bytes;
    s.pending += t.second.pending;
    s.drops += t.second.drops;
    s.missing += t.second.missing;
    s.frames += t.second.frames;
  }
  // Example: 50000000 bytes after 2000000 microseconds gives 2 s and 25000000 bytes per second.
  const double seconds = double(recordNowMicros() - it->second.start) / 1000000.0;
  // Zero elapsed time gives rate 0 instead of dividing by zero.
  s.rate = seconds > 0 ? double(s.bytes) / seconds : 0;
  s.active = true;
  return s;
}
