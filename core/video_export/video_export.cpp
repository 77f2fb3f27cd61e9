#include "core/video_export/video_export.h"

#include <exception>
#include <optional>
#include <utility>

#include "core/export/export_paths.h"
#include "core/export/record_export_source.h"
#include "core/record/file_system.h"
#include "core/video_export/video_file_writer.h"

namespace {

int paramOr(const RecordExportParams& params, const char* key, int fallback) {
  auto it = params.find(key);
  return it == params.end() ? fallback : it->second;
}

// Nanoseconds after the first frame to the nearest microsecond.
std::int64_t microsAfter(std::int64_t timestamp, std::int64_t first) {
  const std::int64_t d = timestamp - first;
  return d >= 0 ? (d + 500) / 1000 : -((-d + 500) / 1000);
}

}  // namespace

VideoExport::VideoExport(const std::string& format, RecordExportSource& source, const RecordExportParams& params)
    : VideoExport(format, paramOr(params, "index", -1), paramOr(params, kVideoCrfKey, kVideoCrfDefault),
                  source.target()) {}

VideoExport::VideoExport(const std::string& format, int region, int crf, std::shared_ptr<RecordExportTarget> target)
    : format_(findVideoFormat(format)), region_(region), crf_(crf), target_(std::move(target)) {
  ticker_ = ScopedTimer(0, [this] { collect(); });
}

VideoExport::~VideoExport() {
  ticker_.reset();
  if (encoder_.joinable()) {
    {
      MutexLocker lock(mutex_);
      cancelled_ = true;
    }
    wake_.notify_one();
    encoder_.join();
  }
}

void VideoExport::start(const RecordTrackInfo& track) {
  started_ = true;
  if (!format_) {
    failed_ = true;
    target_->reportFailure("export: no video format");
    return;
  }
  const std::string relative = videoExportName(track, region_, format_->extension);
  if (!staysInside(relative)) {
    failed_ = true;
    target_->reportFailure("export: refusing a path outside the output directory: " + relative);
    return;
  }
  path_ = target_->baseDir() + "/" + relative;
  const std::string dir = path_.substr(0, path_.rfind('/'));
  std::string why;
  if (!target_->makeDirectory(dir, why)) {
    failed_ = true;
    target_->reportFailure("failed to write " + path_ + ": cannot create " + dir + why);
    return;
  }
  encoder_ = std::thread([this, path = path_] { encoderLoop(path); });
}

void VideoExport::exportFrame(const RecordTrackInfo& track, const std::string&, const UID&, std::int64_t timestamp,
                              std::int32_t, const Image& image) {
  if (!started_) {
    firstTimestamp_ = timestamp;
    start(track);
  }
  if (failed_) return;  // the run has heard why; the frame counts as dealt with
  {
    MutexLocker lock(mutex_);
    pictures_.push_back({image, microsAfter(timestamp, firstTimestamp_), exportPixelBytes(image)});
  }
  wake_.notify_one();
  ++queued_;
  lastBytes_ = exportPixelBytes(image);
  queuedBytes_ += lastBytes_;
}

void VideoExport::finish() {
  finishAsked_ = true;
  if (!encoder_.joinable()) {
    closed_ = true;  // nothing was started: no file
    return;
  }
  {
    MutexLocker lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
}

void VideoExport::collect() {
  int encoded = 0;
  std::string error;
  bool done = false;
  {
    MutexLocker lock(mutex_);
    encoded = encoded_;
    encoded_ = 0;
    queuedBytes_ -= encodedBytes_;
    encodedBytes_ = 0;
    error.swap(error_);
    done = done_;
  }
  if (!error.empty() && !failed_) {
    failed_ = true;
    target_->reportFailure(error);
  }
  if (done && !closed_) {
    encoder_.join();
    closed_ = true;
    if (!failed_) target_->countWritten();
  }
  if (encoded > 0) {
    queued_ -= encoded;
    roomMade();
  }
}

void VideoExport::encoderLoop(std::string path) {
  std::optional<VideoFileWriter> writer(std::in_place, std::move(path), *format_, crf_);
  MutexLocker lock(mutex_);
  while (true) {
    if (cancelled_) return;  // the writer removes its partial file
    if (!pictures_.empty()) {
      Picture picture = std::move(pictures_.front());
      pictures_.pop_front();
      lock.unlock();
      std::string error;
      if (writer) {
        try {
          writer->write(std::move(picture.image), picture.micros);
        } catch (const std::exception& e) {
          error = e.what();
          writer.reset();  // its partial file goes now; later frames are dropped
        }
      }
      picture.image = Image();
      lock.lock();
      ++encoded_;
      encodedBytes_ += picture.bytes;
      if (!error.empty()) error_ = error;
      continue;
    }
    if (finishing_) {
      lock.unlock();
      std::string error;
      if (writer) {
        try {
          writer->finish();
        } catch (const std::exception& e) {
          error = e.what();
        }
        writer.reset();
      }
      lock.lock();
      if (!error.empty()) error_ = error;
      done_ = true;
      return;
    }
    wake_.wait(lock);
  }
}
