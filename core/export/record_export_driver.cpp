/*
 * Runs one export in two phases on a per-step ticker. First, scanStep makes one source per track
 * in turn and adds its frame count to counted_. Then exportStep makes and advances one source at a
 * time. Progress and missing add the totals of finished sources to the counts of the live source.
 * A target failure seen on a tick ends the run through stop.
 */
#include "core/export/record_export_driver.h"

#include "core/record/track_list_future.h"

RecordExportDriver::RecordExportDriver(std::vector<RecordTrackInfo> tracks, std::string format,
                                       std::shared_ptr<RecordExportTarget> target, RecordExportParams params)
    : format_(std::move(format)), target_(std::move(target)), params_(std::move(params)) {
  dropDuplicateTracks(tracks, &duplicates_);
  // The catalogue lists a track once already; the files it left out belong
  // to this run's notice too.
  if (TrackListFutureImpl* catalogue = existingTrackCatalogue())
    for (const DuplicateTrackFile& d : catalogue->duplicates())
      for (const RecordTrackInfo& t : tracks)
        if (t.fn == d.kept) duplicates_.push_back(d);
  // Both lists are consumed from the back, so the last track is scanned and exported first.
  toScan_ = tracks;
  toExport_ = std::move(tracks);
  ticker_ = EveryStep([this] { tick(); });
  // Before any frame is read: a run that cannot write says so at once.
  std::string why;
  // stop clears both lists and halts the ticker, so no step runs after a failed check.
  if (!target_->checkOutputDir(why)) stop("cannot write to " + target_->baseDir() + ": " + why);
}

RecordExportDriver::~RecordExportDriver() {
  ticker_.stop();
  // Sources first: their exporters hand nothing more to the target.
  scanning_.reset();
  active_.clear();
}

void RecordExportDriver::stop(const std::string& why) {
  scanning_.reset();
  active_.clear();
  toScan_.clear();
  toExport_.clear();
  error_.set(why);
  status_.set(why);
  ticker_.stop();
  // error_ and status_ are set before finished_ turns true, so the reason is already there when it
  // does.
  finished_.set(true);
}

void RecordExportDriver::finish() {
  ticker_.stop();
  target_->finish();
  finished_.set(true);
}

void RecordExportDriver::sourceDone(const RecordExportSource& source) {
  doneTotal_ += source.done();
  missingTotal_ += source.missing();
  if (source.missing() > 0)
    missingFrames_.push_back({source.track(), source.missingIndices(), source.unreadable()});
  if (!source.failure().empty()) unreadTracks_.push_back({source.track(), source.failure()});
}

void RecordExportDriver::tick() {
  // Checked before either step, so a failed write ends the run on the next tick, even during
  // scanning.
  if (target_->failed()) {
    stop(target_->firstFailure());
    return;
  }
  if (!scanned_) {
    scanStep();
  } else if (!finished_.value()) {
    exportStep();
  }
}

void RecordExportDriver::scanDone() {
  scanned_ = true;
  progress_.set(0);
  missing_.set(0);
  total_.set(counted_);
}

void RecordExportDriver::scanStep() {
  if (!scanning_) {
    if (toScan_.empty()) {
      scanDone();  // a run without tracks
      return;
    }
    status_.set("Scanning " + toScan_.back().fn);
    scanning_ = std::make_unique<RecordExportSource>(toScan_.back(), format_, target_);
    return;
  }
  if (!scanning_->frameCount().isReady()) return;
  counted_ += scanning_->frameCount().value();
  scanning_.reset();
  toScan_.pop_back();
  if (toScan_.empty()) scanDone();
}

void RecordExportDriver::exportStep() {
  // active_.size() < 1 keeps a single track exporting at a time.
  while (active_.size() < 1 && !toExport_.empty()) {
    status_.set("Exporting " + toExport_.back().fn);
    active_.push_back(std::make_unique<RecordExportSource>(toExport_.back(), format_, target_, params_));
    toExport_.pop_back();
  }
  std::int64_t activeDone = 0, activeMissing = 0;
  for (auto it = active_.begin(); it != active_.end();) {
    // When advance reports true, sourceDone moves the source's counts into the run totals before
    // the source is erased, so progress keeps counting it.
    if ((*it)->advance()) {
      sourceDone(**it);
      it = active_.erase(it);
    } else {
      activeDone += (*it)->done();
      activeMissing += (*it)->missing();
      ++it;
    }
  }
  progress_.set(doneTotal_ + activeDone);
  missing_.set(missingTotal_ + activeMissing);
  // Checked after advancing, so the last source's counts are in progress before finish runs.
  if (toExport_.empty() && active_.empty()) finish();
}
