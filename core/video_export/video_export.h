#pragma once
// The exporter of the formats "MP4" and "MKV": the frames of one track (and
// region) become one video file, <take>-<uid>/<track>.mp4 below the output
// directory, named like the folder an image export fills. Frames are encoded
// and written on a thread of this exporter's own as they come; their
// presentation times are their recorded timestamps, counted from the first
// frame. The file appears under its name only once complete: a cancelled
// run (the exporter dropped before it finished) or a failed write leaves no
// file behind.
//
// The main thread hands frames in; each picture, and the finish, is a job
// of a one-thread worker pool, whose completions tell the main thread what
// was encoded. The VideoFileWriter belongs to the pool's thread between
// start and the exporter's destruction.

#include <cstdint>
#include <memory>
#include <string>

#include "core/async/worker_pool.h"
#include "core/export/record_export_base.h"
#include "core/export/record_export_factory.h"
#include "core/export/record_export_target.h"
#include "core/video_export/video_formats.h"

class VideoFileWriter;

class VideoExport : public RecordExportBase {
 public:
  static constexpr int kBusyAbove = 9;

  // The target is the source's; params["index"] is the region number,
  // params["crf"] the H.264 quality (default kVideoCrfDefault).
  VideoExport(const std::string& format, RecordExportSource& source, const RecordExportParams& params);
  VideoExport(const std::string& format, int region, int crf, std::shared_ptr<RecordExportTarget> target);
  // Unless the video is complete, stops the encoder thread and removes the
  // partial file.
  ~VideoExport() override;

  bool busy() const override { return queued_ > kBusyAbove; }
  void exportFrame(const RecordTrackInfo& track, const std::string& source, const UID& stream_uid,
                   std::int64_t timestamp, std::int32_t index, const Image& image) override;
  // No frame waiting, and after finish(): the file is complete (or failed).
  bool idle() const override { return queued_ == 0 && (!finishAsked_ || closed_); }
  // The pictures queued, and while the file is open one held back by the
  // writer with its converted copy.
  std::int64_t bytesHeld() const override { return queuedBytes_ + (started_ && !closed_ ? 2 * lastBytes_ : 0); }
  std::int64_t frameCost(std::int64_t pixelBytes) const override { return 2 * pixelBytes; }
  void finish() override;

  // The file's full path; empty before the first frame.
  const std::string& path() const { return path_; }

 private:
  void start(const RecordTrackInfo& track);
  // Worker: one picture, or the end of the file; the error text, empty when
  // all went well.
  std::string writePicture(Image image, std::int64_t micros);
  std::string finishFile();
  // Main thread: what a job of the worker did.
  void tookIn(const std::string& error);

  const VideoFormat* format_;
  int region_ = -1;
  int crf_;
  std::shared_ptr<RecordExportTarget> target_;
  std::string path_;
  bool started_ = false;
  bool failed_ = false;       // a failure was reported; later frames are dropped
  bool finishAsked_ = false;
  bool encoding_ = false;     // the writer was made: the encoder has a file to finish
  bool closed_ = false;       // the encoder is done with the file
  int queued_ = 0;            // frames handed to the encoder, not yet encoded
  std::int64_t queuedBytes_ = 0;  // their pixels
  std::int64_t lastBytes_ = 0;    // of the last picture handed in
  std::int64_t firstTimestamp_ = 0;

  std::unique_ptr<VideoFileWriter> writer_;  // worker; reset after a failure or the finish
  WorkerPool encoder_;  // last: stopped before the writer goes
};
