#pragma once
// The recording state that the Recording menu and the record button of the
// screen that records share: which recorder they drive, whether a take is
// running and which, its statistics, the free space of the recordings
// directory while recording, and the disk-space guard. One per process,
// created on first use and never destroyed. Main thread only.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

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
  // tells whether it has something to record now (a camera).
  void attach(RecordImpl* recorder, Future_<bool> canRecord);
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

  RecordImpl* recorder_ = nullptr;
  RecordImpl* running_ = nullptr;  // the recorder of the running take
  Future_<bool> canRecord_;
  FutureHandle canRecordWatch_;
  QPointer<QWidget> parent_;  // of the boxes of the running take
  FreeSpaceQuery query_;
  bool stopRequested_ = false;

  ValueFuture_<bool> available_ = makeValueFuture<bool>(false);
  ValueFuture_<bool> recording_ = makeValueFuture<bool>(false);
  Future_<bool> canStart_;
  ValueFuture_<UID> take_ = makeValueFuture<UID>();
  ValueFuture_<RecordStats> stats_ = makeValueFuture<RecordStats>(RecordStats());
  ValueFuture_<std::uint64_t> freeSpace_ = makeValueFuture<std::uint64_t>(0);
  // Present only while a take runs.
  Future_<RecordStats> statsSource_;
  FutureHandle statsFollow_;
  Future_<std::uint64_t> watchTimer_;
  FutureHandle watch_;
  FutureHandle guard_;
};
