#pragma once
// One export run: first counts the frames of every track (scanning), then
// exports the tracks one at a time, advancing on every core step until all
// are done. Tracks are taken from the last of the list towards the first;
// two entries of one track (a copied track file) are exported once. The
// output directory is checked before anything else, and the first file
// that cannot be written stops the run. Dropping the driver cancels the
// run: outstanding frame reads and encodings are cancelled; writes already
// handed to the target finish. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/async/every_step.h"
#include "core/async/future.h"
#include "core/async/value_future.h"
#include "core/export/record_export_source.h"
#include "core/export/record_export_target.h"
#include "core/record/record_track_info.h"
#include "core/record/track_duplicates.h"

// The frames of one track that produced no file for want of their pixels.
struct MissingFrames {
  RecordTrackInfo track;
  std::vector<std::int64_t> indices;  // frame indices, ascending
  std::int64_t unreadable = 0;        // records that are no frame at all
};

// A track the run could not export whole, and why (RecordExportSource::failure).
struct UnreadTrack {
  RecordTrackInfo track;
  std::string why;
};

class RecordExportDriver {
 public:
  // `params` go to every exporter of the run (colour, quality; see the
  // exporters).
  RecordExportDriver(std::vector<RecordTrackInfo> tracks, std::string format,
                     std::shared_ptr<RecordExportTarget> target, RecordExportParams params = {});
  ~RecordExportDriver();
  RecordExportDriver(const RecordExportDriver&) = delete;
  RecordExportDriver& operator=(const RecordExportDriver&) = delete;

  // "Scanning " + track file while counting, "Exporting " + track file while
  // exporting it.
  Future_<std::string> status() const { return status_; }
  // Frames handed to exporters so far; set (to 0) once scanning is done.
  Future_<std::int64_t> progress() const { return progress_; }
  // Frames in all tracks; set once scanning is done.
  Future_<std::int64_t> total() const { return total_; }
  // False until every track is exported and every file handed to the target,
  // or the run stopped (error).
  Future_<bool> finished() const { return finished_; }
  // Frames that produced no file because their pixels are not on disk (they
  // count in progress too); set (to 0) once scanning is done.
  Future_<std::int64_t> missing() const { return missing_; }
  // Why the run stopped early ("" while it did not): an output directory
  // that cannot be written, or the first file that could not be.
  Future_<std::string> error() const { return error_; }

  // Per track with missing frames, once that track is done.
  const std::vector<MissingFrames>& missingFrames() const { return missingFrames_; }
  // Per track not exported whole, once that track is done: a run with any
  // is incomplete.
  const std::vector<UnreadTrack>& unreadTracks() const { return unreadTracks_; }
  // Track files left out because another file of the same track was exported.
  const std::vector<DuplicateTrackFile>& duplicates() const { return duplicates_; }

  const std::shared_ptr<RecordExportTarget>& target() const { return target_; }
  const std::string& format() const { return format_; }
  const RecordExportParams& params() const { return params_; }
  // The source being exported now, or null.
  RecordExportSource* activeSource() const { return active_.empty() ? nullptr : active_.front().get(); }

  // One step; the driver's polled future calls it every core step.
  void tick();

 private:
  void scanStep();
  void exportStep();
  void scanDone();
  void sourceDone(const RecordExportSource& source);
  // Ends the run at once with `why`.
  void stop(const std::string& why);
  void finish();

  std::vector<RecordTrackInfo> toScan_;
  std::vector<RecordTrackInfo> toExport_;
  std::string format_;
  std::shared_ptr<RecordExportTarget> target_;
  RecordExportParams params_;
  std::unique_ptr<RecordExportSource> scanning_;
  std::vector<std::unique_ptr<RecordExportSource>> active_;
  bool scanned_ = false;
  std::int64_t counted_ = 0;
  std::int64_t doneTotal_ = 0;
  std::int64_t missingTotal_ = 0;
  std::vector<MissingFrames> missingFrames_;
  std::vector<UnreadTrack> unreadTracks_;
  std::vector<DuplicateTrackFile> duplicates_;
  ValueFuture_<std::string> status_ = makeValueFuture<std::string>(std::string());
  ValueFuture_<std::int64_t> progress_ = makeValueFuture<std::int64_t>();
  ValueFuture_<std::int64_t> total_ = makeValueFuture<std::int64_t>();
  ValueFuture_<bool> finished_ = makeValueFuture<bool>(false);
  ValueFuture_<std::int64_t> missing_ = makeValueFuture<std::int64_t>();
  ValueFuture_<std::string> error_ = makeValueFuture<std::string>(std::string());
  EveryStep ticker_;
};
