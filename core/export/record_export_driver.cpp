#include "core/export/record_export_driver.h"

#include "core/async/scheduler.h"

namespace {

// Runs the driver's step every core step until the run is finished.
class DriverTickImpl : public FutureImpl {
 public:
  explicit DriverTickImpl(RecordExportDriver* driver) : driver_(driver) { startPolling(this); }
  void poll() override {
    if (driver_) driver_->tick();
  }
  void detach() {
    driver_ = nullptr;
    stopPolling(this);
  }

 private:
  RecordExportDriver* driver_;
};

}  // namespace

RecordExportDriver::RecordExportDriver(std::vector<RecordTrackInfo> tracks, std::string format,
                                       std::shared_ptr<RecordExportTarget> target, RecordExportParams params)
    : toScan_(tracks),
      toExport_(std::move(tracks)),
      format_(std::move(format)),
      target_(std::move(target)),
      params_(std::move(params)) {
  ticker_ = FutureHandle::adopt(new DriverTickImpl(this));
}

RecordExportDriver::~RecordExportDriver() {
  static_cast<DriverTickImpl*>(ticker_.get())->detach();
  // Sources first: their exporters hand nothing more to the target.
  scanning_.reset();
  active_.clear();
}

void RecordExportDriver::tick() {
  if (!scanned_) {
    scanStep();
  } else if (!finished_.value()) {
    exportStep();
  }
}

void RecordExportDriver::scanDone() {
  scanned_ = true;
  progress_.set(0);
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
  while (active_.size() < 1 && !toExport_.empty()) {
    status_.set("Exporting " + toExport_.back().fn);
    active_.push_back(std::make_unique<RecordExportSource>(toExport_.back(), format_, target_, params_));
    toExport_.pop_back();
  }
  std::int64_t activeDone = 0;
  for (auto it = active_.begin(); it != active_.end();) {
    if ((*it)->advance()) {
      doneTotal_ += (*it)->done();
      it = active_.erase(it);
    } else {
      activeDone += (*it)->done();
      ++it;
    }
  }
  progress_.set(doneTotal_ + activeDone);
  if (toExport_.empty() && active_.empty()) {
    static_cast<DriverTickImpl*>(ticker_.get())->detach();
    finished_.set(true);
  }
}
