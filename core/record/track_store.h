#pragma once
// The frame-type independent half of a track's record operations: the SQL
// behind every operation, the aux file bookkeeping, the pending transfer
// lists and the write figures. Main thread only; aux transfers run on the
// AsyncFileIO worker and their completions on the thread delivering them.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/record/serialize_buffer.h"
#include "core/record/track_file.h"
#include "core/record/write_meter.h"

// Where a frame's bulk lives: aux file number (-1: all in the blob) and
// byte position.
struct AuxLocation {
  std::int32_t number = -1;
  std::int64_t offset = 0;
};

// A frame row read back: its blob and aux location.
struct FrameRow {
  std::int64_t index = 0;
  SerializeBuffer blob;
  AuxLocation aux;
};

class TrackStore {
 public:
  // Writes waiting for the disk beyond which image frames are dropped.
  static constexpr std::int32_t kPendingLimit = 500;

  TrackStore();
  // Cancels pending reads. Pending writes finish: their completions hold the
  // track file and the pixels, so the file closes after the last one.
  ~TrackStore();
  TrackStore(const TrackStore&) = delete;
  TrackStore& operator=(const TrackStore&) = delete;

  // Binds to a track (format forced to "raw"); false when unusable.
  bool open(const RecordTrackInfo& info, bool write);
  const RecordTrackInfo& info() const { return file_ ? file_->info() : info_; }
  const TrackFileRef& file() const { return file_; }

  // Writing.
  std::int32_t pendingWrites() const { return std::int32_t(pending_->writes.size()); }
  bool full() const { return pendingWrites() >= kPendingLimit; }
  void countDrop() { ++drops_; }
  // Rows of frames without aux part.
  void insert(std::int64_t index, const SerializeBuffer& blob, AuxLocation aux);
  // Inserts the row at the end of aux file 0 and queues the pixels; `keep`
  // owns them until the transfer is done.
  void insertWithPixels(std::int64_t index, const SerializeBuffer& blob, const std::uint8_t* pixels,
                        std::int32_t size, std::shared_ptr<const void> keep);
  // Statistics and the once-per-second line; `limit` is shown as the
  // pending limit (0 for frame types without aux part).
  void publishFigures(std::int32_t limit);

  // Lookups. Each runs its statement with this track's UID.
  bool lastAtOrBefore(std::int64_t time, FrameRow& row);
  // The first index after `index`, -1 when none.
  std::int64_t firstAfter(std::int64_t index);
  // Exact index, with the short (step) or the five-column (seek) statement.
  bool rowAt(std::int64_t index, FrameRow& row, bool fiveColumns);
  bool indexRange(std::int64_t& smallest, std::int64_t& largest);
  void listIndices(std::vector<std::int64_t>& out);

  // Reads a frame's pixels for publishing. At most two reads stay in flight:
  // older requests beyond one are cancelled. `done` runs (owning the frame
  // and its buffer) when the read completes, whatever its outcome.
  void readForPublish(AuxLocation aux, std::uint8_t* buffer, std::int32_t size, std::function<void()> done);

 private:
  struct Pending {
    std::vector<int> writes;
    std::vector<std::pair<FileHandle, int>> reads;
  };

  void bindUid(Statement& s);
  // The open track file; throws sqlite_error before a successful open.
  TrackFile& bound() const;

  RecordTrackInfo info_;
  TrackFileRef file_;
  std::shared_ptr<Pending> pending_;
  WriteMeter meter_;
  std::int32_t drops_ = 0;
};

// Submits a read of `size` bytes of aux file `aux` into `buffer`; the
// completion runs `done` (with the request id), the track file held until
// then. Returns the request id.
int submitAuxRead(const TrackFileRef& file, AuxLocation aux, std::uint8_t* buffer, std::int32_t size,
                  std::function<void(int)> done);
