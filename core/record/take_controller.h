#pragma once
// One take from its start to its final figures, the same in the program and
// in lumaro-cli record: the free-space rule, the take's statistics while it
// runs, why it stopped, and when its figures are final. The front ends ask
// it and present what it decides.
//
// Free space: no take starts while the recordings directory has less than
// 1 GB free (a failed query counts as none), and a running take stops on
// its own once a query made every 500 ms finds less (a failed query keeps
// the last value). A take is one camera: when the source it records changes
// (the camera went away, or another one took its place) it stops in the
// same step, so no frame of another camera reaches it.
//
// A stopped take is "finishing" until its last pixel write is on disk; only
// then are its stored, missing and dropped counts final. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/async/future.h"
#include "core/async/timers.h"
#include "core/async/uid.h"
#include "core/async/value_future.h"
#include "core/record/record_stats.h"

class RecordImpl;

// Why a take stopped.
enum class TakeStop {
  None,          // still running, or never started
  Requested,     // the operator, a signal or the take's length
  LowDiskSpace,  // the recordings directory fell below the minimum
  SourceGone,    // the camera it records went away or changed
};

// The take stopped last.
struct StoppedTake {
  UID take;
  std::string name;
  std::string source;       // the camera it recorded
  std::int64_t micros = 0;  // from its start to its stop
  TakeStop reason = TakeStop::None;
  // Its figures: while it finishes, `stats.pending` frames are still on
  // their way to disk; once finished they are final.
  RecordStats stats;
  bool finished = false;

  bool operator==(const StoppedTake& o) const {
    return take == o.take && name == o.name && source == o.source && micros == o.micros && reason == o.reason && stats == o.stats &&
           finished == o.finished;
  }
  bool operator!=(const StoppedTake& o) const { return !(*this == o); }
};

class TakeController {
 public:
  // Below this many free bytes no take starts, and a running one stops.
  static constexpr std::uint64_t kMinFreeBytes = 1073741824;
  static constexpr int kFreeSpaceWatchMicros = 500000;

  TakeController();
  // Stops a running take (its pending writes still finish).
  ~TakeController();
  TakeController(const TakeController&) = delete;
  TakeController& operator=(const TakeController&) = delete;

  // Free bytes of the file system holding a directory, -1 when unknown.
  using FreeSpaceQuery = std::function<std::int64_t(const std::string& dir)>;
  // Replaces the query (tests lower the free space); empty restores statvfs.
  void setFreeSpaceQuery(FreeSpaceQuery query);

  // Makes the recordings directory (a folder that does not exist yet cannot
  // be queried) and returns its free bytes, 0 when the query fails; the
  // value becomes freeSpace(). Whether a take may start is enoughSpace().
  std::uint64_t checkFreeSpace();
  static bool enoughSpace(std::uint64_t freeBytes) { return freeBytes >= kMinFreeBytes; }

  // Starts a take of `recorder`'s tracks: `formats` as RecordImpl::start
  // takes them; `source` names the camera the take records (empty for
  // none), and a change of it stops the take. False, with nothing left
  // running and nothing reported as stopped, when no track file could be
  // created: a take that only looked like it records would report success
  // for a failure. Does nothing (false) while a take runs.
  bool start(RecordImpl& recorder, const std::string& takeName,
             const std::map<std::string, std::string>& formats = {}, Future_<std::string> source = {});
  // Ends the running take for `reason`; nothing when none runs.
  void stop(TakeStop reason = TakeStop::Requested);

  // Called at every stop, after the state below changed: front ends that
  // tell the operator why a take stopped on its own hook in here.
  using StopHandler = std::function<void(const StoppedTake&)>;
  void setStopHandler(StopHandler handler) { onStop_ = std::move(handler); }

  // The recorder of the running take; null when none runs.
  RecordImpl* recorder() const { return recorder_; }
  Future_<bool> recording() const { return recording_; }
  // The take started last and its name.
  Future_<UID> take() const { return take_; }
  const std::string& takeName() const { return takeName_; }
  // The running take's figures, every 500 ms; inactive when none runs.
  Future_<RecordStats> stats() const { return stats_; }
  // Microseconds since the running take started, renewed with its figures.
  Future_<std::int64_t> elapsed() const { return elapsed_; }
  // Free bytes of the recordings directory, from each checkFreeSpace and
  // every 500 ms while recording.
  Future_<std::uint64_t> freeSpace() const { return freeSpace_; }
  // The camera the running take records; empty when none runs.
  Future_<std::string> recordedSource() const { return recordedSource_; }
  // True from the stop of a take until its last frame is on disk.
  Future_<bool> finishing() const { return finishing_; }
  // The take stopped last, renewed while it finishes; its `finished` and
  // final figures come when finishing() turns false.
  Future_<StoppedTake> stopped() const { return stopped_; }

 private:
  std::uint64_t queryFreeSpace(std::uint64_t fallback) const;
  // A stopped take whose writes are all done: final figures.
  void checkFinished();
  void finish();

  FreeSpaceQuery query_;
  StopHandler onStop_;
  RecordImpl* recorder_ = nullptr;
  std::string takeName_;
  std::uint64_t startMicros_ = 0;

  ValueFuture_<bool> recording_ = makeValueFuture<bool>(false);
  ValueFuture_<UID> take_ = makeValueFuture<UID>();
  ValueFuture_<RecordStats> stats_ = makeValueFuture<RecordStats>(RecordStats());
  ValueFuture_<std::int64_t> elapsed_ = makeValueFuture<std::int64_t>(0);
  ValueFuture_<std::uint64_t> freeSpace_ = makeValueFuture<std::uint64_t>(0);
  ValueFuture_<std::string> recordedSource_ = makeValueFuture<std::string>(std::string());
  ValueFuture_<bool> finishing_ = makeValueFuture<bool>(false);
  ValueFuture_<StoppedTake> stopped_ = makeValueFuture<StoppedTake>(StoppedTake());
  ScopedTimer finishTimer_;
  // What follows the running take: its camera, its figures, the free space.
  struct Watches {
    FutureHandle source;
    Future_<RecordStats> statsSource;
    FutureHandle statsFollow;
    Future_<std::uint64_t> spaceTimer;
    FutureHandle space;
  };
  std::unique_ptr<Watches> watches_;  // present only while a take runs
  // A stop may come from one of these watches' own notification, where they
  // must not be destroyed: they go with the first finish check.
  std::unique_ptr<Watches> retired_;
};
