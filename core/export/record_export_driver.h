#pragma once
// One export run: first counts the frames of every track (scanning), then
// exports the tracks one at a time, advancing on every core step until all
// are done. Tracks are taken from the last of the list towards the first.
// Dropping the driver cancels the run: outstanding frame reads and
// encodings are cancelled; writes already handed to the target finish.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "core/async/value_future.h"
#include "core/export/record_export_source.h"
#include "core/export/record_export_target.h"
#include "core/record/record_track_info.h"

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
  // False until every track is exported and every file handed to the target.
  Future_<bool> finished() const { return finished_; }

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
  ValueFuture_<std::string> status_ = makeValueFuture<std::string>(std::string());
  ValueFuture_<std::int64_t> progress_ = makeValueFuture<std::int64_t>();
  ValueFuture_<std::int64_t> total_ = makeValueFuture<std::int64_t>();
  ValueFuture_<bool> finished_ = makeValueFuture<bool>(false);
  FutureHandle ticker_;
};
