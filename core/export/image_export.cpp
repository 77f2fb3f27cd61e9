#include "core/export/image_export.h"

#include "core/async/function_future.h"
#include "core/async/timers.h"
#include "core/export/export_paths.h"
#include "core/export/image_encode.h"
#include "core/export/record_export_source.h"

namespace {
int regionParam(const RecordExportParams& params) {
  auto it = params.find("index");
  return it == params.end() ? -1 : it->second;
}
}  // namespace

ImageExport::ImageExport(const std::string& format, RecordExportSource& source, const RecordExportParams& params)
    : ImageExport(format, regionParam(params), source.target()) {}

ImageExport::ImageExport(const std::string& format, int region, std::shared_ptr<RecordExportTarget> target)
    : format_(format),
      extension_(imageExportExtension(format)),
      region_(region),
      target_(std::move(target)),
      pool_(ImageExportPool::acquire()) {
  writeTick_ = makeTimerFuture(kWriteStepMicros);
  writeWatch_ = functionFuture({writeTick_, target_->writesCompleted()}, [this] { writeStep(); }, false);
}

ImageExport::~ImageExport() {
  writeWatch_.clear();
  writeTick_.clear();
  // Dropping the job futures cancels their encodings.
  jobs_.clear();
}

void ImageExport::exportFrame(const RecordTrackInfo& track, const std::string& source, const UID& stream_uid,
                              std::int64_t timestamp, std::int32_t index, const Image& image) {
  Job job;
  auto* encoding = new ImageEncodeFutureImpl(pool_, format_, image);
  // Files go out as soon as an encoding arrives, not only at the next 100 ms
  // tick: written frames leave the queue, so the source can feed the pool
  // again at once instead of leaving its threads idle behind a full queue.
  encoding->setOnReady([this] { writeStep(); });
  job.encoded = Future_<std::shared_ptr<const RecordExportBuffer>>::adopt(encoding);
  job.track = track;
  job.source = source;
  job.stream_uid = stream_uid;
  job.timestamp = timestamp;
  job.index = index;
  job.pixelBytes = exportPixelBytes(image);
  jobs_.push_back(std::move(job));
  ++queued_;
}

std::int64_t ImageExport::bytesHeld() const {
  std::int64_t held = 0;
  for (const Job& job : jobs_) {
    if (!job.encoded.isReady()) held += frameCost(job.pixelBytes);
    else if (const auto& file = job.encoded.value()) held += file->size();
  }
  return held;
}

int ImageExport::encodedWaiting() const {
  int n = 0;
  for (const Job& job : jobs_) n += job.encoded.isReady() ? 1 : 0;
  return n;
}

void ImageExport::writeStep() {
  const int before = queued_;
  while (!jobs_.empty() && jobs_.front().encoded.isReady() && !target_->full()) {
    const Job& head = jobs_.front();
    std::string path = imageExportPath(head.track, region_, head.index, extension_);
    // The second frame of one capture becomes "<index>-2<extension>", and so on.
    const int earlier = named_[head.index]++;
    if (earlier > 0) path.insert(path.size() - extension_.size(), "-" + std::to_string(earlier + 1));
    // A frame the encoder refused is a file the run did not write: said and
    // counted, never passed over.
    if (static_cast<const ImageEncodeFutureImpl*>(head.encoded.get())->failed())
      target_->reportFailure("failed to write " + target_->baseDir() + "/" + path + ": the " + format_ +
                             " encoder refused the picture");
    else
      target_->writeFile(path, false, head.encoded.value());
    jobs_.pop_front();
    --queued_;
  }
  if (queued_ < before) roomMade();
}
