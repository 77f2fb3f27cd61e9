#include "core/export/record_export_source.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "core/export/export_log.h"
#include "core/export/record_export_factory.h"

namespace {

const char kImageDataType[] = "imagef";

// Calls back when the read it listens to lands. Frame reads complete after
// the core step, when the file completions are delivered; waiting for the
// source's next step to hand the frame on and start the next read left the
// disk and the encoders idle for a step.
class ReadArrivalImpl : public FutureImpl {
 public:
  explicit ReadArrivalImpl(std::function<void()> arrived) : arrived_(std::move(arrived)) {}
  void activate() override {
    // Handing the frame on drops the queue entry that owns this listener.
    FutureHandle self = FutureHandle::share(this);
    arrived_();
  }

 private:
  std::function<void()> arrived_;
};

}  // namespace

RecordExportSource::RecordExportSource(const RecordTrackInfo& track, std::string format,
                                       std::shared_ptr<RecordExportTarget> target, RecordExportParams params)
    : RecordExportSource(track, RecordOpsFactory::lookup(kRawFormat, track.data_type), std::move(format),
                         std::move(target), std::move(params)) {}

RecordExportSource::RecordExportSource(const RecordTrackInfo& track, std::unique_ptr<RecordOps> ops,
                                       std::string format, std::shared_ptr<RecordExportTarget> target,
                                       RecordExportParams params)
    : track_(track),
      format_(std::move(format)),
      target_(std::move(target)),
      params_(std::move(params)),
      ops_(std::move(ops)) {
  try {
    if (!ops_) {
      LUMARO_WARNING(lcExport) << "invalid data type " << track_.data_type;
      failure_ = "unknown data type \"" + track_.data_type + "\"";
    } else if (!ops_->open(track_, false)) {
      LUMARO_WARNING(lcExport) << "failed to open " << track_.fn;
      failure_ = "cannot be opened";
      ops_.reset();
    } else if (track_.data_type != kImageDataType) {
      failure_ = "holds frames of type \"" + track_.data_type + "\", which are not exported";
    } else {
      // Rows of another track are read by no one: the export would be short
      // of them without a word.
      for (const std::string& p : ops_->readProblems())
        failure_ += (failure_.empty() ? "" : "; ") + p;
      ops_->listIndices(indices_);
      std::sort(indices_.begin(), indices_.end());
    }
  } catch (const std::exception& e) {
    // A damaged track database: the track contributes nothing.
    LUMARO_WARNING(lcExport) << "failed to open " << track_.fn << ": " << e.what();
    failure_ = std::string("cannot be read: ") + e.what();
    ops_.reset();
    indices_.clear();
  }
  // Only image tracks are exported; counting the frames of others would
  // leave the progress short of the total for good.
  frameCount_.set(std::int64_t(indices_.size()));
  framesDone_.set(0);
}

RecordExportSource::~RecordExportSource() {
  inFlight_.clear();
  exporters_.clear();
}

bool RecordExportSource::anyExporterBusy() const {
  for (const auto& e : exporters_)
    if (e.second->busy()) return true;
  return false;
}

bool RecordExportSource::allExportersIdle() const {
  for (const auto& e : exporters_)
    if (!e.second->idle()) return false;
  return true;
}

void RecordExportSource::countDone() {
  ++done_;
  framesDone_.set(done_);
}

void RecordExportSource::countMissing(const ImageFrame* frame) {
  if (!frame) {
    ++unreadable_;
    return;
  }
  // Indices arrive in frame order, which is nearly always index order.
  auto at = std::upper_bound(missingIndices_.begin(), missingIndices_.end(), std::int64_t(frame->index));
  missingIndices_.insert(at, frame->index);
}

void RecordExportSource::handOnReady() {
  if (handing_) return;  // an exporter made room while this source was handing on
  handing_ = true;
  bool handed = false;
  while (!anyExporterBusy() && !inFlight_.empty() && inFlight_.front().frame.isReady()) {
    // Taken off the queue first: the frame's read future goes with the entry.
    InFlight head = std::move(inFlight_.front());
    inFlight_.pop_front();
    bytesInFlight_ -= head.bytes;
    costInFlight_ -= head.cost;
    const auto& frame = *static_cast<ImageFrame*>(head.frame->value());
    // Pixels that did not all come from disk are never encoded.
    if (frame.image.empty()) countMissing(&frame);
    else handOn(frame);
    countDone();
    handed = true;
  }
  handing_ = false;
  // The places freed are read into at once.
  if (handed) startReads();
}

bool RecordExportSource::advance() {
  handOnReady();
  startReads();
  if (nextIndex_ < indices_.size() || !inFlight_.empty()) return false;
  if (!finished_) {
    finished_ = true;
    for (auto& e : exporters_) e.second->finish();
  }
  return allExportersIdle();
}

std::int64_t RecordExportSource::bytesHeld() const {
  std::int64_t held = costInFlight_ + target_->bytesPending();
  for (const auto& e : exporters_) held += e.second->bytesHeld();
  return held;
}

std::int64_t RecordExportSource::frameCost(std::int64_t bytes) const {
  // Before the first frame no exporter exists to tell: the most any of
  // them asks (colour, then a picture encoded).
  if (exporters_.empty()) return 10 * bytes;
  std::int64_t cost = bytes;
  for (const auto& e : exporters_) cost = std::max(cost, e.second->frameCost(bytes));
  return cost;
}

bool RecordExportSource::roomForRead() {
  const std::int64_t held = bytesHeld();
  peakBytesHeld_ = std::max(peakBytesHeld_, held);
  // One frame may always go alone, however large: no read in flight and no
  // frame waiting in an exporter (a video exporter holds its last picture
  // until the file is done). The next frame is foreseen as large as the last.
  return (costInFlight_ == 0 && allExportersIdle()) || held + frameCost(lastReadBytes_) <= target_->memoryBudget();
}

void RecordExportSource::startReads() {
  while (ops_ && int(inFlight_.size()) < kMaxReadsInFlight &&
         (inFlight_.empty() || bytesInFlight_ < kMaxBytesInFlight) && nextIndex_ < indices_.size() && roomForRead()) {
    // Frames stored under one index (a damaged take) are each read in turn.
    const std::int64_t index = indices_[nextIndex_++];
    const bool shared = (nextIndex_ < indices_.size() && indices_[nextIndex_] == index) || occurrence_ > 0;
    const std::int64_t occurrence = occurrence_;
    occurrence_ = nextIndex_ < indices_.size() && indices_[nextIndex_] == index ? occurrence_ + 1 : 0;
    FutureHandle read;
    try {
      read = shared ? ops_->readAsyncOccurrence(index, occurrence) : ops_->readAsync(index);
    } catch (const std::exception& e) {
      // A frame record the store cannot make a frame of (an impossible size,
      // a database error): skip it, the run goes on.
      LUMARO_WARNING(lcExport) << "failed to read frame " << index << " of " << track_.fn << ": " << e.what();
    }
    if (read) {
      Image image = static_cast<ImageFrame*>(read->value())->image;
      const std::int64_t bytes = image.empty() ? 0 : std::int64_t(image.height()) * image.stride(0);
      const std::int64_t cost = frameCost(bytes);
      bytesInFlight_ += bytes;
      costInFlight_ += cost;
      if (bytes > 0) lastReadBytes_ = bytes;
      FutureHandle arrival = FutureHandle::adopt(new ReadArrivalImpl([this] { handOnReady(); }));
      connect(read.get(), arrival.get());
      inFlight_.push_back({index, std::move(read), std::move(arrival), bytes, cost});
    } else {
      // A record that is no frame: nothing to hand on, and counted.
      countMissing(nullptr);
      countDone();
    }
  }
}

void RecordExportSource::handOn(const ImageFrame& frame) {
  Image image = frame.image;
  const ImageRegions regions = image.regions();
  if (regions.empty()) {
    exportImage(frame, image, -1);
    return;
  }
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const ImageRegion& r = regions[i];
    Image part;
    try {
      part = image.view(r.x, r.y, r.width, r.height).clone();
    } catch (const std::exception& e) {
      LUMARO_WARNING(lcExport) << "region " << i << " of frame " << frame.index
                               << " lies outside its image: " << e.what();
      continue;
    }
    exportImage(frame, part, int(i));
  }
}

void RecordExportSource::exportImage(const ImageFrame& frame, const Image& image, int region) {
  auto it = exporters_.find(region);
  if (it == exporters_.end()) {
    RecordExportParams params = params_;
    if (region >= 0) params["index"] = region;
    std::unique_ptr<RecordExportBase> exporter = RecordExportFactory::create(format_, *this, params);
    if (!exporter) {
      if (!noExporterReported_) LUMARO_WARNING(lcExport) << "no exporter for format " << format_;
      noExporterReported_ = true;
      return;
    }
    // Room in an exporter's queue is filled at once, not a core step later:
    // the encoding threads are not left idle between steps.
    exporter->setOnRoom([this] { handOnReady(); });
    it = exporters_.emplace(region, std::move(exporter)).first;
  }
  it->second->exportFrame(track_, frame.source, frame.stream_uid, frame.timestamp, frame.index, image);
}
