#pragma once
// Reading and writing one track without knowing its frame type. One object
// per open track; main thread only. The algorithms are those of the track
// store (GenericRecordOps).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "core/image/image_frame.h"
#include "core/record/record_frames.h"
#include "core/record/record_track_info.h"

// The operations that take a frame, per frame type. A track accepts only its
// own type: the others throw std::logic_error.
template <class Frame>
class RecordOpsFor {
 public:
  virtual ~RecordOpsFor() = default;
  // Stores one frame under `index` (its timestamp, see indexOf).
  virtual void write(std::int64_t index, const Frame& frame);
  // Synchronous reads of header and descriptor (no pixels): the last frame at
  // or before the key's index / the frame at exactly that index (only when a
  // later frame exists, as for step). False when none was read.
  virtual bool readAtOrEarlier(const Frame& key, Frame& out);
  virtual bool readAt(const Frame& key, Frame& out);
  // The frame index of a frame is its timestamp.
  std::int64_t indexOf(const Frame& frame) const { return frame.timestamp; }
};

class RecordOps : public RecordOpsFor<ImageFrame>, public RecordOpsFor<AuxFrame>, public RecordOpsFor<MarkerFrame> {
 public:
  explicit RecordOps(std::string format) : format_(std::move(format)) {}
  ~RecordOps() override = default;
  RecordOps(const RecordOps&) = delete;
  RecordOps& operator=(const RecordOps&) = delete;

  using RecordOpsFor<ImageFrame>::write;
  using RecordOpsFor<AuxFrame>::write;
  using RecordOpsFor<MarkerFrame>::write;
  using RecordOpsFor<ImageFrame>::readAtOrEarlier;
  using RecordOpsFor<AuxFrame>::readAtOrEarlier;
  using RecordOpsFor<MarkerFrame>::readAtOrEarlier;
  using RecordOpsFor<ImageFrame>::readAt;
  using RecordOpsFor<AuxFrame>::readAt;
  using RecordOpsFor<MarkerFrame>::readAt;
  using RecordOpsFor<ImageFrame>::indexOf;
  using RecordOpsFor<AuxFrame>::indexOf;
  using RecordOpsFor<MarkerFrame>::indexOf;

  const std::string& format() const { return format_; }

  // Binds to one track: with `write` the track file is created and the
  // description stored, otherwise info.fn is opened for reading. False when
  // the file cannot be used.
  virtual bool open(const RecordTrackInfo& info, bool write) = 0;
  // The description of the bound track (fn is the track file).
  virtual const RecordTrackInfo& info() const = 0;
  // Publishes the last frame at or before `time` on frameFuture once its
  // pixels are read; nextIndex becomes the index after `time` (-1: none).
  virtual void seek(std::int64_t time) = 0;
  // nextIndex becomes the index after `index`; when there is one, the frame
  // at exactly `index` is published (so the last frame comes only by seek).
  virtual void step(std::int64_t index) = 0;
  // A Future_ of the track's frame type (Future_<ImageFrame> for "imagef").
  virtual FutureHandle frameFuture() const = 0;
  virtual std::int64_t nextIndex() const = 0;
  // Smallest and largest index (0 and 0 for a track without frames).
  virtual bool indexRange(std::int64_t& smallest, std::int64_t& largest) = 0;
  // Every index in ascending order.
  virtual void listIndices(std::vector<std::int64_t>& out) = 0;
  // A new future of the frame at `index`, ready once its pixels are read;
  // empty when the track has no such frame. Dropping it cancels the read.
  virtual FutureHandle readAsync(std::int64_t index) = 0;
  // Why the bound track cannot be read whole beyond single frames (rows of
  // another track in its file, ...), one line each; empty when it can.
  // Throws sqlite_error.
  virtual std::vector<std::string> readProblems() { return {}; }
  // The same for the `occurrence`-th (0 first) of several frames stored
  // under one index (a damaged take: listIndices names that index as often).
  // Operations that hold one frame per index read that one.
  virtual FutureHandle readAsyncOccurrence(std::int64_t index, std::int64_t /*occurrence*/) {
    return readAsync(index);
  }

 private:
  std::string format_;
};

// Makes RecordOps for one (format, data type) pair. Constructing registers
// the factory; destroying unregisters it.
class RecordOpsFactory {
 public:
  RecordOpsFactory(std::string format, std::string dataType);
  virtual ~RecordOpsFactory();
  RecordOpsFactory(const RecordOpsFactory&) = delete;
  RecordOpsFactory& operator=(const RecordOpsFactory&) = delete;

  virtual std::unique_ptr<RecordOps> create() = 0;
  const std::string& format() const { return format_; }
  const std::string& dataType() const { return dataType_; }

  // New ops from the factory registered for exactly this pair, or null.
  static std::unique_ptr<RecordOps> lookup(const std::string& format, const std::string& dataType);
  // The formats registered for a data type, sorted, without duplicates.
  static std::vector<std::string> formatsFor(const std::string& dataType);

 private:
  std::string format_;
  std::string dataType_;
};

// The factory of one GenericRecordOps instantiation; an empty data type means
// the frame type's own name.
template <class Ops>
class RecordOpsFactory_ : public RecordOpsFactory {
 public:
  explicit RecordOpsFactory_(std::string format = kRawFormat, std::string dataType = std::string())
      : RecordOpsFactory(std::move(format), dataType.empty() ? std::string(Ops::kDataType) : dataType) {}
  std::unique_ptr<RecordOps> create() override { return std::make_unique<Ops>(format()); }
};
