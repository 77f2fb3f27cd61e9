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
// The main thread hands frames in and collects progress every core step;
// the encoder thread owns the VideoFileWriter. mutex_ guards the frame
// queue, the finish and cancel requests, the encoded count and bytes, the error text
// and the done flag: everything the two threads share.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "core/async/mutex.h"
#include "core/async/timers.h"
#include "core/export/record_export_base.h"
#include "core/export/record_export_factory.h"
#include "core/export/record_export_target.h"
#include "core/video_export/video_formats.h"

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
  // Takes in what the encoder thread did: frames encoded, an error, the end.
  // Every core step.
  void collect();

 private:
  struct Picture {
    Image image;
    std::int64_t micros = 0;
    std::int64_t bytes = 0;
  };

  void start(const RecordTrackInfo& track);
  void encoderLoop(std::string path);

  const VideoFormat* format_;
  int region_ = -1;
  int crf_;
  std::shared_ptr<RecordExportTarget> target_;
  std::string path_;
  bool started_ = false;
  bool failed_ = false;       // a failure was reported; later frames are dropped
  bool finishAsked_ = false;
  bool closed_ = false;       // the encoder thread is done with the file
  int queued_ = 0;            // frames handed to the encoder thread, not yet encoded
  std::int64_t queuedBytes_ = 0;  // their pixels
  std::int64_t lastBytes_ = 0;    // of the last picture handed in
  std::int64_t firstTimestamp_ = 0;
  ScopedTimer ticker_;

  Mutex mutex_;
  ConditionVariable wake_;
  std::deque<Picture> pictures_ LUMARO_GUARDED_BY(mutex_);
  bool finishing_ LUMARO_GUARDED_BY(mutex_) = false;
  bool cancelled_ LUMARO_GUARDED_BY(mutex_) = false;
  // Taken off the queue by the encoder since the last collect, and their pixels.
  int encoded_ LUMARO_GUARDED_BY(mutex_) = 0;
  std::int64_t encodedBytes_ LUMARO_GUARDED_BY(mutex_) = 0;
  std::string error_ LUMARO_GUARDED_BY(mutex_);
  bool done_ LUMARO_GUARDED_BY(mutex_) = false;
  std::thread encoder_;
};
