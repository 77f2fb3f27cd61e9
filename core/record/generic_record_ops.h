/*
 * Adapts a TrackStore to RecordOps for one frame type. AuxPolicy decides how a frame's extra data,
 * such as image pixels, is written beside its row and parsed back. Each write goes through the
 * policy, counts the frame as dropped if the store throws, and publishes the store's figures. seek
 * and step read one row and post the frame to frames_; a frame with extra data is posted only
 * after a complete read of that data. nextIndex_ holds the result of the last firstAfter and is
 * reset by open. The three aliases at the end create the image, aux and marker versions.
 */
#pragma once
// The record operations of one frame type on the track store.

#include <exception>
#include <memory>
#include <utility>

#include "core/async/value_future.h"
#include "core/record/async_frame_read_future.h"
#include "core/record/aux_policy.h"
#include "core/record/record_log.h"
#include "core/record/record_ops.h"
#include "core/record/track_read_problems.h"
#include "core/record/track_store.h"

template <class Frame, class AuxPolicy>
class GenericRecordOps : public RecordOps {
 public:
  static constexpr const char* kDataType = FrameTypeName<Frame>::value;

  explicit GenericRecordOps(std::string format) : RecordOps(std::move(format)) {}
  // The other frame types' operations stay visible (they refuse).
  using RecordOps::readAt;
  using RecordOps::readAtOrEarlier;
  using RecordOps::write;

  bool open(const RecordTrackInfo& info, bool write) override {
    nextIndex_ = -1;
    return store_.open(info, write);
  }
  const RecordTrackInfo& info() const override { return store_.info(); }

  void write(std::int64_t index, const Frame& frame) override {
    deliverCompletions();
    try {
      AuxPolicy::write(store_, buffer_, index, frame);
    } catch (const std::exception&) {
      // The store refused the frame (no pixels to record, a file that is not
      // open; the reason is on the error stream already): the frame is lost,
      // and never silently.
      store_.countDrop();
    }
    // Figures are published after every write, including one whose frame was dropped.
    store_.publishFigures(AuxPolicy::kPendingLimit);
  }

  void seek(std::int64_t time) override {
    FrameRow row;
    const bool found = store_.lastAtOrBefore(time, row);
    nextIndex_ = store_.firstAfter(time);
    Frame frame;
    if (found && readRow(row, frame) == RowRead::Ready) publish(std::move(frame), row.aux);
  }

  void step(std::int64_t index) override {
    nextIndex_ = store_.firstAfter(index);
    // Once firstAfter gives -1, nothing is read or published, not even a row at index itself.
    if (nextIndex_ == -1) return;
    FrameRow row;
    Frame frame;
    if (store_.rowAt(index, row, false) && readRow(row, frame) == RowRead::Ready) publish(std::move(frame), row.aux);
  }

  FutureHandle frameFuture() const override { return frames_; }
  std::int64_t nextIndex() const override { return nextIndex_; }

  bool readAtOrEarlier(const Frame& key, Frame& out) override {
    FrameRow row;
    // parse reads the blob without pixels, so an image frame comes back with its image allocated
    // but its pixels unread.
    return store_.lastAtOrBefore(indexOf(key), row) && parse(row, out);
  }
  bool readAt(const Frame& key, Frame& out) override {
    FrameRow row;
    return store_.firstAfter(indexOf(key)) != -1 && store_.rowAt(indexOf(key), row, false) && parse(row, out);
  }

  bool indexRange(std::int64_t& smallest, std::int64_t& largest) override {
    return store_.indexRange(smallest, largest);
  }
  void listIndices(std::vector<std::int64_t>& out) override { store_.listIndices(out); }

  // A frame whose pixels are not wholly on disk comes ready at once, its
  // image empty.
  FutureHandle readAsync(std::int64_t index) override {
    FrameRow row;
    if (!store_.rowAt(index, row, true)) return FutureHandle();
    return readRowAsync(row);
  }
  FutureHandle readAsyncOccurrence(std::int64_t index, std::int64_t occurrence) override {
    FrameRow row;
    if (!store_.rowAt(index, occurrence, row)) return FutureHandle();
    return readRowAsync(row);
  }

  std::vector<std::string> readProblems() override {
    return store_.file() ? trackReadProblems(*store_.file()) : std::vector<std::string>{"not open"};
  }

  std::int32_t pendingWrites() const { return store_.pendingWrites(); }

 private:
  FutureHandle readRowAsync(FrameRow& row) {
    Frame frame;
    switch (readRow(row, frame)) {
      case RowRead::Bad: return FutureHandle();
      // Clearing aux makes the future hold the parsed frame without waiting for a pixel read.
      case RowRead::PixelsMissing: row.aux = AuxLocation{}; break;
      case RowRead::Ready: break;
    }
    // adopt gives the handle ownership of the new object.
    return FutureHandle::adopt(new AsyncFrameReadFutureImpl<Frame, AuxPolicy>(std::move(frame), store_.file(), row.aux));
  }

  // A row whose blob cannot be a frame is reported and skipped.
  bool parse(FrameRow& row, Frame& frame) {
    try {
      deserializeFrame(row.blob, frame, false);
      return true;
    } catch (const SerializeBufferError&) {
      LUMARO_WARNING(lcRecord) << "bad frame record: track_uid = " << store_.info().track_uid
                               << ", frame_index = " << row.index;
      return false;
    }
  }

  RowRead readRow(FrameRow& row, Frame& frame) {
    try {
      return AuxPolicy::parse(store_, row, frame);
    } catch (const SerializeBufferError&) {
      LUMARO_WARNING(lcRecord) << "bad frame record: track_uid = " << store_.info().track_uid
                               << ", frame_index = " << row.index;
      return RowRead::Bad;
    }
  }

  // Frames whose pixels do not all arrive are not shown.
  void publish(Frame frame, AuxLocation aux) {
    deliverCompletions();
    // A negative aux number means the row has no extra data, so the frame is posted at once.
    if (aux.number < 0) {
      frames_.post(std::move(frame));
      return;
    }
    // The shared pointer keeps the frame alive until the callback runs, which can be after publish
    // returns. The frame is posted only when the read was complete.
    auto keep = std::make_shared<Frame>(std::move(frame));
    ValueFuture_<Frame> target = frames_;
    store_.readForPublish(aux, AuxPolicy::auxBuffer(*keep), AuxPolicy::auxSize(*keep), [target, keep](bool complete) {
      if (complete) target.post(*keep);
    });
  }

  TrackStore store_;
  SerializeBuffer buffer_;
  // The future holds a default-constructed Frame until the first frame is published.
  ValueFuture_<Frame> frames_ = makeValueFuture<Frame>(Frame());
  std::int64_t nextIndex_ = -1;
};

using ImageRecordOps = GenericRecordOps<ImageFrame, ImageFrame_AuxData>;
using AuxRecordOps = GenericRecordOps<AuxFrame, NoAuxData<AuxFrame>>;
using MarkerRecordOps = GenericRecordOps<MarkerFrame, NoAuxData<MarkerFrame>>;
