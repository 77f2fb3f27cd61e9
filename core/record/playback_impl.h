#pragma once
// Plays a recorded take as if it were live: follows a take UID, opens its
// tracks through the registered maps and, every 30 ms while playing, has
// each track publish the frame of the current position. Positions are
// nanoseconds from the take's first frame. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/async/context.h"
#include "core/async/value_future.h"
#include "core/record/playback_track_map.h"
#include "core/record/record_constants.h"
#include "core/record/track_list_future.h"

class PlaybackImpl {
 public:
  using PlayState = RecordConstants::PlayState;

  // Follows `take`; the track list is recomputed only while `enabled` holds
  // (the playback screen's context).
  explicit PlaybackImpl(Future_<UID> take, Future_<bool> enabled = contextEnabled(),
                        Future_<TrackList> catalogue = trackCatalogue());
  ~PlaybackImpl();
  PlaybackImpl(const PlaybackImpl&) = delete;
  PlaybackImpl& operator=(const PlaybackImpl&) = delete;

  // Registers a map; it receives the current track list at once.
  void addMap(std::shared_ptr<PlaybackTrackMapImpl> map);

  void play();
  void pause();
  // Stopped, position 0.
  void stop();
  // Seeks every track; while playing the position continues from here.
  void setPosition(std::uint64_t position);
  // Thousandths of normal speed; the position continues without a jump.
  void setSpeed(std::int32_t thousandths);

  Future_<PlayState> state() const { return state_; }
  Future_<std::uint64_t> position() const { return position_; }
  Future_<std::uint64_t> duration() const { return duration_; }
  Future_<TrackList> tracks() const { return tracks_; }
  std::int32_t speed() const { return speed_; }
  // Smallest frame index of the take: position 0.
  std::uint64_t base() const { return base_; }

 private:
  void onTracks();
  void tick();
  void seekAll(std::uint64_t position);
  void rebase();
  void haltTick();
  std::uint64_t currentPosition() const;

  Future_<TrackList> tracks_;
  std::vector<std::shared_ptr<PlaybackTrackMapImpl>> maps_;
  ValueFuture_<PlayState> state_ = makeValueFuture<PlayState>(RecordConstants::Stopped);
  ValueFuture_<std::uint64_t> position_ = makeValueFuture<std::uint64_t>();
  ValueFuture_<std::uint64_t> duration_ = makeValueFuture<std::uint64_t>();
  std::int32_t speed_ = 1000;
  std::uint64_t base_ = 0;
  std::uint64_t startPosition_ = 0;
  std::uint64_t startTime_ = 0;
  Future_<std::uint64_t> tickTimer_;
  Future_<void> tickStep_;
  std::int32_t generation_ = 0;
  Future_<void> tracksWatch_;
};
