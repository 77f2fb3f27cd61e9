/*
 * Reads and writes the frames of one track file. Each row holds a frame's blob and where its
 * pixels lie in an aux file, and every query is filtered by the track's UID. Calls that touch the
 * file go through bound(), which throws while no file is open. Plain rows go to the shared row
 * backlog. Pixel frames are first written asynchronously to aux file 0, and their row is queued
 * only once the write has gone through whole. Counters and pending writes and reads live in a
 * Shared object that the callbacks hold by shared_ptr, so they stay valid after the store is gone.
 */
#include "core/record/track_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>

#include "core/record/async_file_io.h"
#include "core/record/aux_file.h"
#include "core/record/record_log.h"
#include "core/record/record_stats.h"
#include "core/record/row_backlog.h"

namespace {

// max() gives NULL when no frame is at or before the index.
const char kMaxAtOrBeforeSql[] = "select max(frame_index) from data where track_uid=? and frame_index<=? limit 1;";
const char kRowFullSql[] =
    "select track_uid,frame_index,data,aux_index,aux_offset from data where track_uid=? and frame_index=? limit 1;";
const char kMinAfterSql[] = "select min(frame_index) from data where track_uid=? and frame_index>? limit 1;";
// Among rows with the same frame index, this picks the occurrence-th in rowid order, counting from
// 0.
const char kRowNthSql[] =
    "select track_uid,frame_index,data,aux_index,aux_offset from data where track_uid=? and frame_index=? "
    "order by rowid limit 1 offset ?;";
const char kRowShortSql[] = "select data,aux_index,aux_offset from data where track_uid=? and frame_index=? limit 1;";
const char kRangeSql[] = "select min(frame_index),max(frame_index) from data where track_uid=?;";
const char kListSql[] = "select frame_index from data where track_uid=? order by frame_index asc;";

// With block size B, n = 1 gives B, n = B gives B, n = B + 1 gives 2B, and n = 0 gives 0.
std::uint64_t roundUpToBlock(std::uint64_t n) {
  return (n + kAuxBlockSize - 1) / kAuxBlockSize * kAuxBlockSize;
}

// A single aggregate value; NULL (no frame) reads as 0.
std::int64_t singleValue(Statement& s) { return s.next() ? s.int64At(0) : 0; }

RowBacklog::Row makeRow(std::int64_t index, std::vector<std::uint8_t> blob, AuxLocation aux) {
  RowBacklog::Row row;
  row.index = index;
  row.blob = std::move(blob);
  row.auxNumber = aux.number;
  row.auxOffset = aux.offset;
  return row;
}

}  // namespace

// Both columns must be integers, and the number must lie between 0 and the int32 maximum;
// otherwise the location is left at its defaults.
AuxLocation auxLocationAt(const Statement& s, int column) {
  AuxLocation aux;
  if (!s.isInteger(column) || !s.isInteger(column + 1)) return aux;
  const std::int64_t number = s.int64At(column);
  if (number < 0 || number > std::numeric_limits<std::int32_t>::max()) return aux;
  aux.number = std::int32_t(number);
  aux.offset = s.int64At(column + 1);
  return aux;
}

TrackStore::TrackStore() : shared_(std::make_shared<Shared>()) {}

// Reads still pending are cancelled, while pixel writes are left to finish, since their callbacks
// hold Shared and the file.
TrackStore::~TrackStore() {
  for (const auto& r : shared_->reads) AsyncFileIO::instance().cancel(r.first, r.second);
  shared_->reads.clear();
}

// The format is forced to raw. For writing, the data schema is created first, and a failure there
// closes the file and returns false.
bool TrackStore::open(const RecordTrackInfo& info, bool write) {
  info_ = info;
  info_.format = kRawFormat;
  file_ = write ? openForWrite(info_) : openForRead(info_.fn);
  if (!file_->connected()) {
    file_.reset();
    return false;
  }
  if (write) {
    try {
      file_->connection()->exec(kDataSchemaSql);
    } catch (const sqlite_error&) {
      file_.reset();
      return false;
    }
    file_->beginRecording();
  }
  // From here on info_ is the file's own description, not the caller's.
  info_ = file_->info();
  LUMARO_DEBUG(lcRecord) << "track file opened for " << (write ? "writing: " : "reading: ") << info_;
  return true;
}

TrackFile& TrackStore::bound() const {
  if (!file_) throwSqlite(SQLITE_MISUSE, "db n/a");
  return *file_;
}

void TrackStore::bindUid(Statement& s) { s.bindBlob(info_.track_uid.bytes().data(), 16); }

void TrackStore::insert(std::int64_t index, const SerializeBuffer& blob, AuxLocation aux) {
  // Called only for its check: without an open file it throws before anything is queued.
  bound();
  std::shared_ptr<Shared> shared = shared_;
  const RecordTrackInfo info = info_;
  // shared and info are copied into the callback, which publishes the figures once the backlog
  // stores the row.
  shared_->rows->add(file_, makeRow(index, blob.bytes(), aux), [shared, info] { publish(*shared, info); });
}

void TrackStore::insertWithPixels(std::int64_t index, const SerializeBuffer& blob, const std::uint8_t* pixels,
                                  std::int32_t size, std::shared_ptr<const void> keep) {
  // Pixels go to aux file 0 at its current end.
  AuxFileRecord& aux = bound().auxFile(0, true);
  const AuxLocation at{0, std::int64_t(aux.end)};
  shared_->meter.add(std::uint64_t(size));
  std::shared_ptr<Shared> shared = shared_;
  TrackFileRef holder = file_;
  // The worker lets go of the pixels once they are written: frames waiting
  // for the main thread to take their completion hold no picture memory.
  const int id = submitWrite(
      aux.fd, aux.end, pixels, size, kAuxBlockSize,
      [shared, holder, index, at, size, row = blob.bytes()](int id, bool ok, int transferred) {
        // The completion removes its id from the pending writes, and the row is queued only if
        // every byte was written; otherwise the frame counts as a drop.
        auto& w = shared->writes;
        w.erase(std::remove(w.begin(), w.end(), id), w.end());
        if (ok && transferred >= size) {
          shared->rows->add(holder, makeRow(index, row, at), [shared, holder] { publish(*shared, holder->info()); });
        } else {
          LUMARO_WARNING(lcRecord) << "disk write failed: frame " << index << " of " << holder->info().fn;
          ++shared->drops;
        }
        // The figures are published on both outcomes, since the pending count just fell.
        publish(*shared, holder->info());
      },
      std::move(keep));
  // The end moves past the block-rounded size before the write completes, so the next frame's
  // offset follows this one while it is still in flight. For example, end 0 and size B + 1 put the
  // next frame at 2B.
  aux.end = std::max(aux.end, std::uint64_t(at.offset) + roundUpToBlock(std::uint64_t(size)));
  shared_->writes.push_back(id);
}

void TrackStore::publish(const Shared& shared, const RecordTrackInfo& info) {
  publishTrackStatistics(info.take_uid, info.track_uid, shared.meter.total(),
                         std::int32_t(shared.writes.size()) + shared.rows->waiting(), shared.lost());
  publishTrackStored(info.take_uid, info.track_uid, shared.rows->stored());
}

void TrackStore::publishFigures(std::int32_t limit) {
  publish(*shared_, info_);
  shared_->meter.report(pendingWrites(), limit, shared_->lost());
}

// A negative aux number means the row has no pixels. Otherwise the range must lie within the aux
// file's current size.
bool TrackStore::pixelsOnDisk(AuxLocation aux, std::int64_t size) {
  if (aux.number < 0) return false;
  const AuxFileRecord& file = bound().auxFile(aux.number, false);
  struct stat st;
  // The file's size now: a take still being recorded grows.
  return file.fd >= 0 && ::fstat(file.fd, &st) == 0 && auxRangeInside(aux.offset, size, std::int64_t(st.st_size));
}

bool TrackStore::lastAtOrBefore(std::int64_t time, FrameRow& row) {
  Statement& m = bound().statement(kMaxAtOrBeforeSql);
  bindUid(m);
  const std::int64_t found = singleValue(m.bind(time).execute());
  m.reset();
  // The full five-column row is read for the index found.
  return rowAt(found, row, true);
}

std::int64_t TrackStore::firstAfter(std::int64_t index) {
  Statement& s = bound().statement(kMinAfterSql);
  bindUid(s);
  const std::int64_t next = singleValue(s.bind(index).execute());
  s.reset();
  // A NULL minimum reads as 0 and comes back as -1.
  return next == 0 ? -1 : next;
}

bool TrackStore::rowAt(std::int64_t index, FrameRow& row, bool fiveColumns) {
  // The full query puts the blob at column 2 and the short one at column 0; the aux columns follow
  // the blob.
  Statement& s = bound().statement(fiveColumns ? kRowFullSql : kRowShortSql);
  bindUid(s);
  s.bind(index).execute();
  return readRow(s, index, fiveColumns ? 2 : 0, row);
}

bool TrackStore::rowAt(std::int64_t index, std::int64_t occurrence, FrameRow& row) {
  Statement& s = bound().statement(kRowNthSql);
  bindUid(s);
  s.bind(index).bind(occurrence).execute();
  return readRow(s, index, 2, row);
}

bool TrackStore::readRow(Statement& s, std::int64_t index, int blobColumn, FrameRow& row) {
  const bool found = s.next();
  if (found) {
    const auto blob = s.blobAt(blobColumn);
    row.index = index;
    row.blob = SerializeBuffer(blob.first, blob.second);
    row.aux = auxLocationAt(s, blobColumn + 1);
  }
  // The statement is reset whether or not a row was found, so the cached statement can be bound
  // again.
  s.reset();
  return found;
}

bool TrackStore::indexRange(std::int64_t& smallest, std::int64_t& largest) {
  Statement& s = bound().statement(kRangeSql);
  bindUid(s);
  s.execute();
  // Returns true even with no frames; the range is then 0 to 0.
  smallest = largest = 0;
  if (s.next()) {
    smallest = s.int64At(0);
    largest = s.int64At(1);
  }
  s.reset();
  LUMARO_INFO(lcRecord) << "minMaxFrameIndex: track_uid = " << info_.track_uid << ", min = " << smallest
                         << ", max = " << largest;
  return true;
}

// The indices come out in ascending order.
void TrackStore::listIndices(std::vector<std::int64_t>& out) {
  out.clear();
  Statement& s = bound().statement(kListSql);
  bindUid(s);
  s.execute();
  while (s.next()) out.push_back(s.int64At(0));
  s.reset();
}

void TrackStore::readForPublish(AuxLocation aux, std::uint8_t* buffer, std::int32_t size,
                                std::function<void(bool)> done) {
  auto& reads = shared_->reads;
  // At most two reads stay pending: the newest pending ones are cancelled until fewer than two
  // remain. With reads r1 and r2 out, r2 is cancelled and the new read takes its place.
  while (reads.size() >= 2) {
    AsyncFileIO::instance().cancel(reads.back().first, reads.back().second);
    reads.pop_back();
  }
  std::shared_ptr<Shared> shared = shared_;
  const FileHandle fd = bound().auxFile(aux.number, false).fd;
  const int id = submitAuxRead(file_, aux, buffer, size, [shared, fd, done = std::move(done)](int id, bool complete) {
    auto& r = shared->reads;
    // The completion removes its own (fd, id) entry before reporting.
    r.erase(std::remove(r.begin(), r.end(), std::make_pair(fd, id)), r.end());
    done(complete);
  });
  reads.emplace_back(fd, id);
}

// holder keeps the track file, and with it the aux file, alive until the read completes. The read
// counts as complete only when every byte arrived.
int submitAuxRead(const TrackFileRef& file, AuxLocation aux, std::uint8_t* buffer, std::int32_t size,
                  std::function<void(int, bool)> done) {
  const FileHandle fd = file->auxFile(aux.number, false).fd;
  TrackFileRef holder = file;
  return submitRead(fd, std::uint64_t(aux.offset), buffer, size, kAuxBlockSize,
                    [holder, size, done = std::move(done)](int id, bool ok, int transferred) {
                      done(id, ok && transferred >= size);
                    });
}
