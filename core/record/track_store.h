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

#include "core/record/row_backlog.h"
#include "core/record/serialize_buffer.h"
#include "core/record/track_file.h"
#include "core/record/write_meter.h"

// Where a frame's bulk lives: aux file number (-1: all in the blob) and
// byte position.
struct AuxLocation {
  std::int32_t number = -1;
  std::int64_t offset = 0;
};

// The aux location stored in columns `column` (number) and `column` + 1
// (offset) of a frame row. Numbers are outside input: a number or offset
// that is not an integer, or a number outside 0..2^31-1, locates nothing
// (number -1), never aux file 0.
AuxLocation auxLocationAt(const Statement& s, int column);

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
  // Cancels pending reads. Pending writes finish (and their rows go in):
  // their completions hold the track file and the pixels, so the file
  // closes after the last one.
  ~TrackStore();
  TrackStore(const TrackStore&) = delete;
  TrackStore& operator=(const TrackStore&) = delete;

  // Binds to a track (format forced to "raw"); false when unusable.
  bool open(const RecordTrackInfo& info, bool write);
  const RecordTrackInfo& info() const { return file_ ? file_->info() : info_; }
  const TrackFileRef& file() const { return file_; }

  // Writing.
  std::int32_t pendingWrites() const { return std::int32_t(shared_->writes.size()); }
  bool full() const { return pendingWrites() >= kPendingLimit; }
  void countDrop() { ++shared_->drops; }
  // Rows of frames without aux part (they wait for a lock likewise).
  void insert(std::int64_t index, const SerializeBuffer& blob, AuxLocation aux);
  // Queues the pixels at the end of aux file 0; `keep` owns them until they
  // are written (the file I/O worker lets go of it there). The frame's row
  // goes in once its pixels are wholly on disk, so a reader (in this process
  // or another) never finds a frame whose pixels are not there yet; while
  // another program holds a lock on the database the row waits for it
  // (row_backlog.h). A frame whose pixels or row cannot be written counts as
  // dropped.
  void insertWithPixels(std::int64_t index, const SerializeBuffer& blob, const std::uint8_t* pixels,
                        std::int32_t size, std::shared_ptr<const void> keep);
  // Statistics and the once-per-second line; `limit` is shown as the
  // pending limit (0 for frame types without aux part).
  void publishFigures(std::int32_t limit);

  // Whether aux file `aux.number` holds `size` bytes at `aux.offset`, past its
  // header, now. Frames without aux part (number -1) hold nothing there.
  bool pixelsOnDisk(AuxLocation aux, std::int64_t size);

  // Lookups. Each runs its statement with this track's UID.
  bool lastAtOrBefore(std::int64_t time, FrameRow& row);
  // The first index after `index`, -1 when none.
  std::int64_t firstAfter(std::int64_t index);
  // Exact index, with the short (step) or the five-column (seek) statement.
  bool rowAt(std::int64_t index, FrameRow& row, bool fiveColumns);
  // The `occurrence`-th row (0 first, in storage order) of those stored
  // under one index: a damaged take may hold several.
  bool rowAt(std::int64_t index, std::int64_t occurrence, FrameRow& row);
  bool indexRange(std::int64_t& smallest, std::int64_t& largest);
  void listIndices(std::vector<std::int64_t>& out);

  // Reads a frame's pixels for publishing. At most two reads stay in flight:
  // older requests beyond one are cancelled. `done` runs (owning the frame
  // and its buffer) when the read completes, told whether every byte came.
  void readForPublish(AuxLocation aux, std::uint8_t* buffer, std::int32_t size, std::function<void(bool)> done);

 private:
  // What the write completions share with the store; they may outlive it.
  struct Shared {
    std::vector<int> writes;
    std::vector<std::pair<FileHandle, int>> reads;
    WriteMeter meter;
    std::int32_t drops = 0;
    std::shared_ptr<RowBacklog> rows = std::make_shared<RowBacklog>();
    // Frames lost: dropped, failed pixel writes, rows given up.
    std::int32_t lost() const { return drops + rows->lost(); }
  };

  void bindUid(Statement& s);
  // The row `s` is executed for (blob at `blobColumn`, aux location after
  // it) into `row`; resets `s`. False when there is none.
  static bool readRow(Statement& s, std::int64_t index, int blobColumn, FrameRow& row);
  // The open track file; throws sqlite_error before a successful open.
  TrackFile& bound() const;
  // The figures into the recorder's statistics.
  static void publish(const Shared& shared, const RecordTrackInfo& info);

  RecordTrackInfo info_;
  TrackFileRef file_;
  std::shared_ptr<Shared> shared_;
};

// Submits a read of `size` bytes of aux file `aux` into `buffer`; the
// completion runs `done` (told whether all `size` bytes were read), the
// track file held until then. Returns the request id.
int submitAuxRead(const TrackFileRef& file, AuxLocation aux, std::uint8_t* buffer, std::int32_t size,
                  std::function<void(int, bool)> done);
