/*
 * Runs one take through start, stop and finish, and publishes its state through value futures that
 * the front ends read. start opens a take in RecordImpl and backs it out when no track opened. It
 * then watches the camera source, the statistics and a free-space timer, and any of these may call
 * stop. stop sets the watches aside and records a StoppedTake. A repeating check then drops those
 * watches and calls checkFinished until no write is pending, when finish makes the figures final
 * and releases the take's statistics.
 */
#include "core/record/take_controller.h"

#include <algorithm>

#include "core/async/function_future.h"
#include "core/record/file_system.h"
#include "core/record/record_clock.h"
#include "core/record/record_impl.h"
#include "core/record/record_log.h"
#include "core/record/recordings_dir.h"

namespace {

// How often a stopped take is checked for writes still on their way.
constexpr std::uint64_t kFinishCheckMicros = 100000;

// A track whose ops() is null has no open file; one open track is enough for the take to count as
// recording.
bool anyTrackOpen(const RecordImpl& recorder) {
  const auto& tracks = recorder.tracks();
  return std::any_of(tracks.begin(), tracks.end(), [](const auto& t) { return t->ops() != nullptr; });
}

}  // namespace

TakeController::TakeController() = default;

TakeController::~TakeController() {
  stop();
  // The timer and the watches capture this, so they are destroyed before the object is.
  finishTimer_.reset();
  retired_.reset();
  // The figures of a take still finishing are not asked for any more.
  if (finishing_.value()) RecordImpl::stopStatistics(stopped_.value().take);
}

void TakeController::setFreeSpaceQuery(FreeSpaceQuery query) { query_ = std::move(query); }

std::uint64_t TakeController::queryFreeSpace(std::uint64_t fallback) const {
  const std::string dir = recordingsDir();
  // A negative answer means unknown and returns fallback: 0 in checkFreeSpace, the last value
  // while recording.
  const std::int64_t free = query_ ? query_(dir) : freeDiskSpace(dir);
  return free < 0 ? fallback : std::uint64_t(free);
}

std::uint64_t TakeController::checkFreeSpace() {
  makeDirectories(recordingsDir());
  const std::uint64_t free = queryFreeSpace(0);
  freeSpace_.set(free);
  return free;
}

bool TakeController::start(RecordImpl& recorder, const std::string& takeName,
                           const std::map<std::string, std::string>& formats, Future_<std::string> source) {
  if (recording_.value()) return false;
  // The take before may still be writing: its figures are what they are now.
  if (finishing_.value()) finish();
  finishTimer_.reset();
  retired_.reset();
  recorder_ = &recorder;
  takeName_ = takeName;
  startMicros_ = recordNowMicros();
  elapsed_.set(0);
  // A source that is not ready yet counts as empty, the same value the source watch compares
  // against.
  recordedSource_.set(source && source.isReady() ? source.value() : std::string());
  recording_.set(true);
  const UID take = recorder.start(takeName, formats);
  take_.set(take);
  // The take is undone here without calling stop, so stopped_, finishing_ and the stop handler
  // stay untouched.
  if (!anyTrackOpen(recorder)) {
    recorder.stop();
    recorder_ = nullptr;
    recording_.set(false);
    recordedSource_.set(std::string());
    return false;
  }
  RecordImpl::startStatistics(take);
  LUMARO_INFO(lcRecord) << "started record: " << takeName;

  watches_ = std::make_unique<Watches>();
  Watches& w = *watches_;
  if (source) {
    w.source = functionFuture({source}, [this, source] {
      if (!recording_.value()) return;
      const std::string now = source.isReady() ? source.value() : std::string();
      // Any change stops the take, including the source no longer being ready, and the stop
      // happens inside this watch's own notification.
      if (now != recordedSource_.value()) stop(TakeStop::SourceGone);
    }, false);
  }
  w.statsSource = RecordImpl::stats(take_, recording_);
  w.statsFollow = functionFuture({w.statsSource}, [this, stats = w.statsSource] {
    if (!recording_.value()) return;
    stats_.set(stats.value());
    elapsed_.set(std::int64_t(recordNowMicros() - startMicros_));
  });
  w.spaceTimer = makeTimerFuture(kFreeSpaceWatchMicros);
  w.space = functionFuture({w.spaceTimer}, [this] {
    if (!recording_.value()) return;
    freeSpace_.set(queryFreeSpace(freeSpace_.value()));
    if (!enoughSpace(freeSpace_.value())) stop(TakeStop::LowDiskSpace);
  }, false);
  return true;
}

void TakeController::stop(TakeStop reason) {
  if (!recording_.value()) return;
  retired_ = std::move(watches_);
  if (recorder_) recorder_->stop();
  recorder_ = nullptr;
  StoppedTake stopped;
  stopped.source = recordedSource_.value();
  // recording_ turns false early, so a watch still being notified returns at once.
  recording_.set(false);
  recordedSource_.set(std::string());
  stats_.set(RecordStats());
  // The take's statistics stay until its pending writes are done: only
  // then are its stored, missing and dropped frames final.
  stopped.take = take_.value();
  stopped.name = takeName_;
  stopped.micros = std::int64_t(recordNowMicros() - startMicros_);
  stopped.reason = reason;
  stopped.stats = takeStatistics(stopped.take);
  stopped_.set(stopped);
  finishing_.set(true);
  // Checks until the last write is done; the watches go at its first run.
  finishTimer_ = ScopedTimer(kFinishCheckMicros, [this] {
    retired_.reset();
    checkFinished();
    // A take with nothing pending already finished in the call below the timer, so the timer's
    // first run only drops the watches and then the timer itself.
    if (!finishing_.value()) finishTimer_.reset();
  });
  checkFinished();
  if (onStop_) onStop_(stopped_.value());
}

void TakeController::checkFinished() {
  if (!finishing_.value()) return;
  StoppedTake s = stopped_.value();
  s.stats = takeStatistics(s.take);
  // Inactive statistics count as nothing pending, so a take whose statistics are gone still
  // finishes.
  if (s.stats.active && s.stats.pending > 0) {
    stopped_.set(s);
    return;
  }
  finish();
}

void TakeController::finish() {
  StoppedTake s = stopped_.value();
  s.stats = takeStatistics(s.take);
  s.finished = true;
  // The statistics are released only after the final figures have been read from them.
  RecordImpl::stopStatistics(s.take);
  finishing_.set(false);
  stopped_.set(s);
}
