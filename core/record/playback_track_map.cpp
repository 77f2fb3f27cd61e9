/*
 * Keeps one entry per track UID of this map's kind: update opens newly listed tracks, stamps each
 * listed one with the caller's generation and erases the rest, then publishes their frame futures
 * in UID order. range, seek and firstTrackIndices then work over those entries, skipping tracks
 * that throw sqlite_error.
 */
#include "core/record/playback_track_map.h"

#include <algorithm>

#include "core/record/record_log.h"
#include "core/record/sqlite_connection.h"

PlaybackTrackMapImpl::PlaybackTrackMapImpl(std::string dataType, std::string trackType)
    : dataType_(std::move(dataType)), trackType_(std::move(trackType)) {}

PlaybackTrackMapImpl::~PlaybackTrackMapImpl() = default;

void PlaybackTrackMapImpl::update(const TrackList& tracks, std::int32_t generation) {
  for (const RecordTrackInfo& t : tracks) {
    if (t.data_type != dataType_ || t.track_type != trackType_) continue;
    auto it = entries_.find(t.track_uid);
    // Already open: only the stamp changes, so the track keeps its ops and frame future.
    if (it != entries_.end()) {
      it->second.generation = generation;
      continue;
    }
    std::shared_ptr<RecordOps> ops = RecordOpsFactory::lookup(t.format, t.data_type);
    if (!ops) {
      LUMARO_WARNING(lcPlayback) << "failed to construct record ops for type " << t.track_type;
      // Not stored, so the next update tries again.
      continue;
    }
    if (!ops->open(t, false)) {
      LUMARO_WARNING(lcPlayback) << "failed to initialize track read: " << t.fn;
      continue;
    }
    entries_[t.track_uid] = Entry{std::move(ops), t.track_name, generation};
  }
  // Example: with generation 3 this keeps the tracks listed now and erases one last stamped 2.
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->second.generation == generation ? std::next(it) : entries_.erase(it);
  LUMARO_INFO(lcPlayback) << "------------";
  for (const auto& e : entries_) LUMARO_INFO(lcPlayback) << "track " << e.first;
  FrameFutureList frames;
  // Rebuilt whole each time, even when nothing changed.
  for (const auto& e : entries_) frames.emplace_back(e.second.name, e.second.ops->frameFuture());
  frames_.post(frames);
}

bool PlaybackTrackMapImpl::range(std::int64_t& smallest, std::int64_t& largest) {
  bool any = false;
  for (auto& e : entries_) {
    std::int64_t lo = 0, hi = 0;
    try {
      if (!e.second.ops->indexRange(lo, hi)) continue;
    } catch (const sqlite_error&) {
      continue;  // reported; the other tracks still play
    }
    // Tracks spanning 10..90 and 5..70 give 5 and 90.
    smallest = any ? std::min(smallest, lo) : lo;
    largest = any ? std::max(largest, hi) : hi;
    any = true;
  }
  return any;
}

void PlaybackTrackMapImpl::seek(std::int64_t index) {
  for (auto& e : entries_) {
    try {
      e.second.ops->seek(index);
    } catch (const sqlite_error&) {
      // Reported by the error rule; a track whose file went bad shows its
      // last frame while the others play on.
    }
  }
}

std::vector<std::int64_t> PlaybackTrackMapImpl::firstTrackIndices() {
  std::vector<std::int64_t> indices;
  if (entries_.empty()) return indices;
  try {
    // std::map order, so this is the track frames() lists first.
    entries_.begin()->second.ops->listIndices(indices);
  } catch (const sqlite_error&) {
    // A partial list is dropped rather than returned.
    indices.clear();  // reported; stepping finds no frames
  }
  return indices;
}
