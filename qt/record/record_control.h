#pragma once
// The recording state that the Recording menu and the record button of the
// screen that records share: which recorder they drive, whether a take is
// running and which, the camera it records, its length and statistics, the
// free space of the recordings directory while recording, and the
// disk-space guard. A take is one camera: when the camera it records goes
// away (or the screen's camera changes), the take stops and says so. A
// stopped take is "finishing" until its last pixel write is on disk; then
// its figures are final and the outcome names them. One per process,
// created on first use and never destroyed. Main thread only.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "core/async/timers.h"
#include "core/async/uid.h"
#include "core/async/value_future.h"
#include "core/record/record_stats.h"

class QWidget;
class RecordImpl;

class RecordControl {
 public:
  static RecordControl& instance();

  // Below this many free bytes no take starts, and a running one stops.
  static constexpr std::uint64_t kMinFreeBytes = 1073741824;
  static constexpr int kFreeSpaceWatchMicros = 500000;

  // The screen that records offers its recorder while it lives; `canRecord`
  // tells whether it has something to record now (a camera), `source` which
  // camera that is (its device path, empty for none).
  void attach(RecordImpl* recorder, Future_<bool> canRecord, Future_<std::string> source = {});
  // Stops a take this recorder is running, then forgets it.
  void detach(RecordImpl* recorder);

  // Starts a take: free-space check, the start dialog (parented to
  // `parent`), then the recorder. Does nothing without a recorder that can
  // record, or while a take runs.
  void start(QWidget* parent);
  // Ends the running take; nothing when none runs.
  void stop();

  Future_<bool> recording() const { return recording_; }
  // A recorder can record and no take runs.
  Future_<bool> canStart() const { return canStart_; }
  // The take started last.
  Future_<UID> take() const { return take_; }
  // The running take's figures, every 500 ms; inactive when none runs.
  Future_<RecordStats> stats() const { return stats_; }
  // Free bytes of the recordings directory: queried at each start and every
  // 500 ms while recording; a failed query keeps the last value.
  Future_<std::uint64_t> freeSpace() const { return freeSpace_; }
  // The camera the running take records; empty when none runs.
  Future_<std::string> recordedSource() const { return recordedSource_; }
  // Microseconds since the running take started, renewed with its figures.
  Future_<std::int64_t> elapsed() const { return elapsed_; }
  // The name of the take started last.
  const std::string& takeName() const { return takeName_; }
  // True from the stop of a take until its last frame is on disk.
  Future_<bool> finishing() const { return finishing_; }
  // What became of the take stopped last: while it finishes, how many
  // frames are still on their way to disk; then takeSavedText's line. Empty
  // before the first stop and while a take runs.
  Future_<std::string> outcome() const { return outcome_; }
  // Why the take stopped on its own (its camera went away), shown once.
  static std::string sourceGoneText(const std::string& source);

  // Free bytes of the file system holding a directory, -1 when unknown.
  using FreeSpaceQuery = std::function<std::int64_t(const std::string& dir)>;
  // Replaces the query (tests lower the free space); empty restores statvfs.
  void setFreeSpaceQuery(FreeSpaceQuery query);

 private:
  RecordControl();

  bool isRecording() const { return recording_.value(); }
  std::int64_t queryFreeSpace() const;
  void watchFreeSpace();
  void onFreeSpace();
  // Runs from the event loop, never inside a core step: it shows a box.
  void stopForDiskSpace();
  // The recorded camera left: the take stops at once (no frame of another
  // camera may reach it), the box follows from the event loop.
  void onSourceChange();
  // A stopped take whose writes are all done: final figures, outcome.
  void checkFinished();
  void finish();

  RecordImpl* recorder_ = nullptr;
  RecordImpl* running_ = nullptr;  // the recorder of the running take
  Future_<bool> canRecord_;
  FutureHandle canRecordWatch_;
  Future_<std::string> source_;
  FutureHandle sourceWatch_;
  std::string takeName_;
  std::uint64_t startMicros_ = 0;
  QPointer<QWidget> parent_;  // of the boxes of the running take
  FreeSpaceQuery query_;
  bool stopRequested_ = false;

  ValueFuture_<bool> available_ = makeValueFuture<bool>(false);
  ValueFuture_<bool> recording_ = makeValueFuture<bool>(false);
  Future_<bool> canStart_;
  ValueFuture_<UID> take_ = makeValueFuture<UID>();
  ValueFuture_<RecordStats> stats_ = makeValueFuture<RecordStats>(RecordStats());
  ValueFuture_<std::uint64_t> freeSpace_ = makeValueFuture<std::uint64_t>(0);
  ValueFuture_<std::string> recordedSource_ = makeValueFuture<std::string>(std::string());
  ValueFuture_<std::int64_t> elapsed_ = makeValueFuture<std::int64_t>(0);
  ValueFuture_<bool> finishing_ = makeValueFuture<bool>(false);
  ValueFuture_<std::string> outcome_ = makeValueFuture<std::string>(std::string());
  // The stopped take while it finishes.
  UID finishingTake_;
  std::string finishingName_;
  std::int64_t finishingMicros_ = 0;
  ScopedTimer finishTimer_;
  // Present only while a take runs.
  Future_<RecordStats> statsSource_;
  FutureHandle statsFollow_;
  Future_<std::uint64_t> watchTimer_;
  FutureHandle watch_;
  FutureHandle guard_;
};
