/*
 * Encodes one region's exported frames into a video file on a single encoder worker. The first
 * exportFrame() takes its timestamp as time zero and calls start(), which checks the format and
 * the path, creates the directory and opens a VideoFileWriter. Each frame is then submitted as a
 * job whose completion updates the queue counters and reports the first error. finish() queues
 * closing the file on the same worker, then marks the export closed and counts it as written if no
 * error was reported. Once failed_ is set, frames are no longer queued.
 */
#include "core/video_export/video_export.h"

#include <exception>
#include <utility>

#include "core/export/export_paths.h"
#include "core/export/record_export_source.h"
#include "core/record/file_system.h"
#include "core/video_export/video_file_writer.h"

namespace {

// A missing key gives the fallback: the region defaults to -1 and the quality to kVideoCrfDefault.
int paramOr(const RecordExportParams& params, const char* key, int fallback) {
  auto it = params.find(key);
  return it == params.end() ? fallback : it->second;
}

// Nanoseconds after the first frame to the nearest microsecond.
std::int64_t microsAfter(std::int64_t timestamp, std::int64_t first) {
  const std::int64_t d = timestamp - first;
  // Rounds half away from zero: 1500 ns gives 2 µs, and -1500 ns gives -2 µs.
  return d >= 0 ? (d + 500) / 1000 : -((-d + 500) / 1000);
}

}  // namespace

VideoExport::VideoExport(const std::string& format, RecordExportSource& source, const RecordExportParams& params)
    : VideoExport(format, paramOr(params, "index", -1), paramOr(params, kVideoCrfKey, kVideoCrfDefault),
                  source.target()) {}

VideoExport::VideoExport(const std::string& format, int region, int crf, std::shared_ptr<RecordExportTarget> target)
    : format_(findVideoFormat(format)),
      region_(region),
      crf_(crf),
      target_(std::move(target)),
      encoder_(WorkerPool::Options(1, "video-encode")) {}

// Pictures not yet encoded are never encoded; the writer, unless it
// finished, removes its partial file.
VideoExport::~VideoExport() { encoder_.stop(); }

void VideoExport::start(const RecordTrackInfo& track) {
  started_ = true;
  if (!format_) {
    failed_ = true;
    target_->reportFailure("export: no video format");
    return;
  }
  const std::string relative = videoExportName(track, region_, format_->extension);
  // The name is built from the track, so a name that would leave the base directory is refused.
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
  writer_ = std::make_unique<VideoFileWriter>(path_, *format_, crf_);
  encoding_ = true;
}

void VideoExport::exportFrame(const RecordTrackInfo& track, const std::string&, const UID&, std::int64_t timestamp,
                              std::int32_t, const Image& image) {
  if (!started_) {
    firstTimestamp_ = timestamp;
    start(track);
  }
  if (failed_) return;  // the run has heard why; the frame counts as dealt with
  const std::int64_t bytes = exportPixelBytes(image);
  encoder_.submit(
      [this, image, micros = microsAfter(timestamp, firstTimestamp_)]() mutable {
        return writePicture(std::move(image), micros);
      },
      [this, bytes](int, const std::string& error) {
        // The completion undoes the counters added below and passes the job's error to tookIn().
        --queued_;
        queuedBytes_ -= bytes;
        tookIn(error);
        roomMade();
      });
  ++queued_;
  lastBytes_ = bytes;
  queuedBytes_ += bytes;
}

void VideoExport::finish() {
  finishAsked_ = true;
  if (!encoding_) {
    closed_ = true;  // nothing was started: no file
    return;
  }
  encoder_.submit([this] { return finishFile(); }, [this](int, const std::string& error) {
    tookIn(error);
    closed_ = true;
    // The export counts as written only when no picture and not the close reported an error.
    if (!failed_) target_->countWritten();
  });
}

void VideoExport::tookIn(const std::string& error) {
  // Only the first error is reported; later ones are dropped.
  if (!error.empty() && !failed_) {
    failed_ = true;
    target_->reportFailure(error);
  }
}

std::string VideoExport::writePicture(Image image, std::int64_t micros) {
  if (!writer_) return std::string();  // an earlier picture failed: later ones are dropped
  try {
    writer_->write(std::move(image), micros);
  } catch (const std::exception& e) {
    writer_.reset();  // its partial file goes now
    return e.what();
  }
  return std::string();
}

std::string VideoExport::finishFile() {
  std::string error;
  if (writer_) {
    try {
      // A finish error is returned, and the writer is reset either way.
      writer_->finish();
    } catch (const std::exception& e) {
      error = e.what();
    }
    writer_.reset();
  }
  return error;
}
