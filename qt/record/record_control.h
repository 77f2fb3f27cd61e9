#pragma once
// The recording state that the Recording menu and the record button of the
// screen that records share: which recorder they drive and whether it can
// record now, the start dialog and the boxes that say why a take did not
// start or stopped on its own. The take itself (free space, statistics,
// stop reasons, finishing) is the TakeController's; this presents it. A
// stopped take's outcome names its figures once they are final. One per
// process, created on first use and never destroyed. Main thread only.

#include <QPointer>
#include <cstdint>
#include <string>

#include "core/async/uid.h"
#include "core/async/value_future.h"
#include "core/record/record_stats.h"
#include "core/record/take_controller.h"

class QWidget;
class RecordImpl;

class RecordControl {
 public:
  static RecordControl& instance();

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

  Future_<bool> recording() const { return controller_.recording(); }
  // A recorder can record and no take runs.
  Future_<bool> canStart() const { return canStart_; }
  // The take started last.
  Future_<UID> take() const { return controller_.take(); }
  // The running take's figures, every 500 ms; inactive when none runs.
  Future_<RecordStats> stats() const { return controller_.stats(); }
  // Free bytes of the recordings directory: queried at each start and every
  // 500 ms while recording; a failed query keeps the last value.
  Future_<std::uint64_t> freeSpace() const { return controller_.freeSpace(); }
  // The camera the running take records; empty when none runs.
  Future_<std::string> recordedSource() const { return controller_.recordedSource(); }
  // Microseconds since the running take started, renewed with its figures.
  Future_<std::int64_t> elapsed() const { return controller_.elapsed(); }
  // The name of the take started last.
  const std::string& takeName() const { return controller_.takeName(); }
  // True from the stop of a take until its last frame is on disk.
  Future_<bool> finishing() const { return controller_.finishing(); }
  // What became of the take stopped last: while it finishes, how many
  // frames are still on their way to disk; then takeSavedText's line. Empty
  // before the first stop and while a take runs.
  Future_<std::string> outcome() const { return outcome_; }
  // Why the take stopped on its own (its camera went away), shown once.
  static std::string sourceGoneText(const std::string& source);

  // Replaces the free-space query (tests lower the free space); empty
  // restores statvfs.
  void setFreeSpaceQuery(TakeController::FreeSpaceQuery query);

 private:
  RecordControl();

  bool isRecording() const { return controller_.recording().value(); }
  // The box that says why a take stopped on its own; from the event loop,
  // never inside a core step.
  void onStop(const StoppedTake& stopped);
  // The outcome line of the take stopped last.
  void showOutcome();

  RecordImpl* recorder_ = nullptr;
  Future_<bool> canRecord_;
  FutureHandle canRecordWatch_;
  Future_<std::string> source_;
  QPointer<QWidget> parent_;  // of the boxes of the running take

  TakeController controller_;
  ValueFuture_<bool> available_ = makeValueFuture<bool>(false);
  Future_<bool> canStart_;
  ValueFuture_<std::string> outcome_ = makeValueFuture<std::string>(std::string());
  FutureHandle outcomeFollow_;
};
