#pragma once
// The tracks of one kind (data type and track type) of the take a playback
// follows, each with its open record operations; the playback screen shows
// their frame futures. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/async/value_future.h"
#include "core/record/record_ops.h"
#include "core/record/track_list_future.h"

// (track name, frame future of the track's record operations) in track UID
// order; for "imagef" the futures are Future_<ImageFrame>.
using FrameFutureList = std::vector<std::pair<std::string, FutureHandle>>;

class PlaybackTrackMapImpl {
 public:
  PlaybackTrackMapImpl(std::string dataType, std::string trackType);
  ~PlaybackTrackMapImpl();
  PlaybackTrackMapImpl(const PlaybackTrackMapImpl&) = delete;
  PlaybackTrackMapImpl& operator=(const PlaybackTrackMapImpl&) = delete;

  const std::string& dataType() const { return dataType_; }
  const std::string& trackType() const { return trackType_; }

  // Opens the new tracks of this kind in `tracks`, closes those that left
  // (entries not seen in this generation) and publishes frames().
  void update(const TrackList& tracks, std::int32_t generation);
  // Smallest and largest frame index over the tracks; false without tracks.
  bool range(std::int64_t& smallest, std::int64_t& largest);
  // Every track publishes its last frame at or before `index`.
  void seek(std::int64_t index);
  // Every frame index of the first track (the one frames() lists first), in
  // ascending order; empty without tracks or when its file cannot be read.
  std::vector<std::int64_t> firstTrackIndices();

  Future_<FrameFutureList> frames() const { return frames_; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::shared_ptr<RecordOps> ops;
    std::string name;
    std::int32_t generation = 0;
  };

  std::string dataType_;
  std::string trackType_;
  std::map<UID, Entry> entries_;
  ValueFuture_<FrameFutureList> frames_ = makeValueFuture<FrameFutureList>();
};
