#pragma once
// The recorder: turns the frame streams of its registered tracks into a
// take. Main thread only; pixel transfers run on the file I/O worker.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/async/uid.h"
#include "core/async/value_future.h"
#include "core/record/record_stats.h"
#include "core/record/record_track_impl.h"

// Track type of the live panorama screen's track.
inline constexpr const char kImagesTrackType[] = "images";

class RecordImpl {
 public:
  RecordImpl();
  // Releases the tracks (their pending pixel writes still finish).
  ~RecordImpl();
  RecordImpl(const RecordImpl&) = delete;
  RecordImpl& operator=(const RecordImpl&) = delete;

  // Registers a track; the recorder owns it. The caller connects its source
  // and sets its owner.
  RecordTrackImpl* addTrack(const std::string& dataType, const std::string& trackType, Future_<std::string> name);
  // The track of a screen or tool that records one camera's stitched
  // frames: data type "imagef", track type "images", no name, `source`
  // connected and this recorder its owner.
  RecordTrackImpl* addImagesTrack(Future_<ImageFrame> source);
  const std::vector<std::unique_ptr<RecordTrackImpl>>& tracks() const { return tracks_; }

  // Starts a take: a new take UID, one track store per track with the format
  // `formats` names for its data type ("raw" when absent), recording true.
  UID start(const std::string& takeName, const std::map<std::string, std::string>& formats = {});
  // Recording false; every track's store released. Pending pixel writes
  // finish, and each track file closes (building its index) after its last.
  void stop();
  Future_<bool> recording() const { return recording_; }

  // The take's entry in the statistics registry.
  static void startStatistics(const UID& take) { startTakeStatistics(take); }
  static void stopStatistics(const UID& take) { stopTakeStatistics(take); }
  // The figures of the take `take` names while `recording` is true,
  // recomputed every 500 ms and whenever either changes.
  static Future_<RecordStats> stats(Future_<UID> take, Future_<bool> recording);

 private:
  std::vector<std::unique_ptr<RecordTrackImpl>> tracks_;
  ValueFuture_<bool> recording_ = makeValueFuture<bool>(false);
};
