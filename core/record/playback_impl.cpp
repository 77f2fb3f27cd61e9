/*
 * Drives playback of one take: track list changes re-run onTracks, which refreshes the maps and
 * recomputes duration and base; while playing, a 30 ms timer calls tick, which derives the
 * position from the clock and seeks every map. rebase must anchor the clock again whenever
 * position or speed changes during play.
 */
#include "core/record/playback_impl.h"

#include "core/async/function_future.h"
#include "core/async/timers.h"
#include "core/record/record_clock.h"
#include "core/record/record_log.h"
#include "core/record/track_views.h"

namespace {
constexpr int kTickMicros = 30000;
}  // namespace

PlaybackImpl::PlaybackImpl(Future_<UID> take, Future_<bool> enabled, Future_<TrackList> catalogue)
    : tracks_(takeTracksView(std::move(take), std::string(), std::move(enabled), std::move(catalogue))) {
  tracksWatch_ = functionFuture({tracks_}, [this] { onTracks(); }, false);
}

// Releases the futures whose callbacks capture this before the object goes.
PlaybackImpl::~PlaybackImpl() {
  tickStep_.clear();
  tickTimer_.clear();
  tracksWatch_.clear();
}

void PlaybackImpl::addMap(std::shared_ptr<PlaybackTrackMapImpl> map) {
  maps_.push_back(std::move(map));
  onTracks();
}

std::uint64_t PlaybackImpl::currentPosition() const { return position_.isReady() ? position_.value() : 0; }

void PlaybackImpl::onTracks() {
  // A new generation lets each map drop the tracks absent from this list.
  ++generation_;
  const TrackList empty;
  const TrackList& list = tracks_.isReady() ? tracks_.value() : empty;
  for (auto& m : maps_) m->update(list, generation_);
  haltTick();
  state_.post(RecordConstants::Stopped);
  std::int64_t smallest = 0, largest = 0;
  bool any = false;
  for (auto& m : maps_) {
    std::int64_t lo = 0, hi = 0;
    if (!m->range(lo, hi)) continue;
    // Example: maps spanning 100..500 and 50..400 give base 50 and duration 450.
    smallest = any ? std::min(smallest, lo) : lo;
    largest = any ? std::max(largest, hi) : hi;
    any = true;
  }
  duration_.post(std::uint64_t(largest - smallest));
  base_ = std::uint64_t(smallest);
  // Shows the frames at the kept position in the new track set.
  if (position_.isReady()) seekAll(position_.value());
}

void PlaybackImpl::seekAll(std::uint64_t position) {
  position_.post(position);
  // Position 100 with base 50 seeks index 150.
  for (auto& m : maps_) m->seek(std::int64_t(base_ + position));
}

void PlaybackImpl::rebase() {
  startPosition_ = currentPosition();
  startTime_ = recordNowMicros();
}

void PlaybackImpl::haltTick() {
  // The timer stops polling; the handles go at the next play. Dropping them
  // here could destroy the step that is running this very call.
  if (tickTimer_) tickTimer_->stop();
}

void PlaybackImpl::play() {
  rebase();
  LUMARO_INFO(lcPlayback) << "timed_playback_start_pos = " << startPosition_;
  haltTick();
  // The timer was only stopped; the previous step is dropped here, outside any tick.
  tickStep_.clear();
  tickTimer_ = makeTimerFuture(kTickMicros);
  tickStep_ = functionFuture({tickTimer_}, [this] { tick(); }, false);
  state_.post(RecordConstants::Playing);
}

void PlaybackImpl::pause() {
  haltTick();
  state_.post(RecordConstants::Paused);
}

void PlaybackImpl::stop() {
  haltTick();
  state_.post(RecordConstants::Stopped);
  seekAll(0);
}

void PlaybackImpl::setPosition(std::uint64_t position) {
  seekAll(position);
  // While paused, play rebases later anyway.
  if (state_.value() == RecordConstants::Playing) rebase();
}

void PlaybackImpl::setSpeed(std::int32_t thousandths) {
  speed_ = thousandths;
  rebase();
}

void PlaybackImpl::tick() {
  if (state_.value() != RecordConstants::Playing) return;
  const double elapsed = double(recordNowMicros()) - double(startTime_);
  // Equals startPosition_ plus elapsed microseconds times speed: at speed 500, 30000 microseconds
  // add 15000000 ns.
  const double p = double(startPosition_) + elapsed * 1000.0 * (double(speed_) / 1000.0);
  const std::uint64_t duration = duration_.isReady() ? duration_.value() : 0;
  if (p > double(duration)) {
    haltTick();
    state_.post(RecordConstants::Stopped);
    seekAll(0);
    seekAll(0);
    return;
  }
  // Negative results clamp to position 0.
  seekAll(p > 0 ? std::uint64_t(p) : 0);
}
