#pragma once
// One track of an export run: lists the track's frame indices, reads the
// frames (at most 20 in flight) and hands them to its exporters in ascending
// index order, whatever order the reads finish in. A frame with regions is
// exported as one image per region, each with its own exporter. Main thread
// only.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "core/export/record_export_base.h"
#include "core/export/record_export_factory.h"
#include "core/export/record_export_target.h"
#include "core/image/image_frame.h"
#include "core/record/record_ops.h"
#include "core/record/record_track_info.h"

class RecordExportSource {
 public:
  static constexpr int kMaxReadsInFlight = 20;
  // Pixel bytes of the reads in flight beyond which no further read starts
  // (one always may: a single frame can be larger). Frames of a damaged take
  // may claim up to 256 MB each.
  static constexpr std::int64_t kMaxBytesInFlight = std::int64_t(64) << 20;

  // Opens the track and counts its frames (frameCount is set before this
  // returns; 0 for a track that cannot be read, with a line on the error
  // stream, and for tracks that are not image tracks, which export nothing;
  // failure() then says why).
  // `params` go to every exporter the source makes (with "index" added for
  // the regions).
  RecordExportSource(const RecordTrackInfo& track, std::string format, std::shared_ptr<RecordExportTarget> target,
                     RecordExportParams params = {});
  // The same with record operations already made (null: the data type has
  // none); they are opened here.
  RecordExportSource(const RecordTrackInfo& track, std::unique_ptr<RecordOps> ops, std::string format,
                     std::shared_ptr<RecordExportTarget> target, RecordExportParams params = {});
  // Cancels the outstanding frame reads and drops the exporters (which
  // cancels their encodings).
  ~RecordExportSource();
  RecordExportSource(const RecordExportSource&) = delete;
  RecordExportSource& operator=(const RecordExportSource&) = delete;

  Future_<std::int64_t> frameCount() const { return frameCount_; }
  // Frames handed to exporters (and frames that could not be read).
  Future_<std::int64_t> framesDone() const { return framesDone_; }
  std::int64_t done() const { return done_; }
  // Frames that produced no file because their pixels are not on disk (a
  // take cut short, a truncated or missing pixel file, a damaged row), by
  // the frame's index where its record could be read (ascending), and the
  // number of records that could not be read at all.
  std::int64_t missing() const { return std::int64_t(missingIndices_.size()) + unreadable_; }
  const std::vector<std::int64_t>& missingIndices() const { return missingIndices_; }
  std::int64_t unreadable() const { return unreadable_; }
  // Why the track is not exported whole, beyond single frames ("" when it
  // is): an unknown or unexported data type, a database that cannot be
  // read, rows of another track in its file.
  const std::string& failure() const { return failure_; }

  // One step: hands on the frames that are read, starts further reads.
  // Once every frame has been handed on, tells the exporters so (finish).
  // True once that is done and every exporter is idle.
  bool advance();

  const RecordTrackInfo& track() const { return track_; }
  const std::string& format() const { return format_; }
  const std::shared_ptr<RecordExportTarget>& target() const { return target_; }
  int readsInFlight() const { return int(inFlight_.size()); }
  std::int64_t bytesInFlight() const { return bytesInFlight_; }
  // What the run holds in memory for this track: reads in flight (each at
  // the most it may come to hold on its way through the exporters), what the
  // exporters hold, files waiting for the target. No read starts that could
  // take it past the target's memory budget (one always may when no other
  // frame is on its way).
  std::int64_t bytesHeld() const;
  // The most bytesHeld() was when a read started or was held back.
  std::int64_t peakBytesHeld() const { return peakBytesHeld_; }

 private:
  struct InFlight {
    std::int64_t index = 0;
    FutureHandle frame;    // a Future_<ImageFrame>
    FutureHandle arrival;  // hands the frames on when this read lands
    std::int64_t bytes = 0;  // of its pixel buffer
    std::int64_t cost = 0;   // the most it may come to hold (frameCost)
  };

  // Hands on the frames that are read, in order, while the exporters take
  // them; then reads into the places freed.
  void handOnReady();
  // Starts reads while fewer than 20 are in flight and their pixels stay
  // below kMaxBytesInFlight.
  void startReads();
  bool anyExporterBusy() const;
  // The most a frame of `bytes` may come to hold in this source's exporters.
  std::int64_t frameCost(std::int64_t bytes) const;
  // Whether one more frame fits in the memory budget.
  bool roomForRead();
  bool allExportersIdle() const;
  void handOn(const ImageFrame& frame);
  void exportImage(const ImageFrame& frame, const Image& image, int region);
  void countDone();
  void countMissing(const ImageFrame* frame);

  RecordTrackInfo track_;
  std::string format_;
  std::shared_ptr<RecordExportTarget> target_;
  RecordExportParams params_;
  std::unique_ptr<RecordOps> ops_;
  std::vector<std::int64_t> indices_;
  std::size_t nextIndex_ = 0;
  std::int64_t occurrence_ = 0;  // of indices_[nextIndex_] among equal ones before it
  std::deque<InFlight> inFlight_;
  std::map<int, std::unique_ptr<RecordExportBase>> exporters_;
  bool noExporterReported_ = false;
  bool handing_ = false;
  bool finished_ = false;  // the exporters were told the track is over
  std::int64_t done_ = 0;
  std::int64_t bytesInFlight_ = 0;
  std::int64_t costInFlight_ = 0;   // of the reads in flight
  std::int64_t lastReadBytes_ = 0;  // a frame's size, to foresee the next one's
  std::int64_t peakBytesHeld_ = 0;
  std::vector<std::int64_t> missingIndices_;
  std::int64_t unreadable_ = 0;
  std::string failure_;
  ValueFuture_<std::int64_t> frameCount_ = makeValueFuture<std::int64_t>();
  ValueFuture_<std::int64_t> framesDone_ = makeValueFuture<std::int64_t>();
};
