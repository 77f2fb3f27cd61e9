#include "core/record/row_backlog.h"

#include <algorithm>

#include "core/async/main_tick.h"
#include "core/record/record_log.h"

namespace {

const char kInsertSql[] =
    "insert into data (track_uid, frame_index, data, aux_index, aux_offset) values (?,?,?,?,?);";

// Backlogs with waiting rows; deliberately never destroyed, so that no track
// file is closed from a static destructor at exit.
std::vector<std::shared_ptr<RowBacklog>>& retrying() {
  static auto* list = new std::vector<std::shared_ptr<RowBacklog>>;
  return *list;
}

const TickHookRegistration retry(TickStage::FileDelivery, [] { RowBacklog::retryAll(); });

// Another connection holds the lock this one needs.
bool lockedOut(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

void insertRow(TrackFile& file, const RowBacklog::Row& row) {
  file.statement(kInsertSql)
      .bindBlob(file.info().track_uid.bytes().data(), 16)
      .bind(row.index)
      .bindBlob(row.blob.data(), row.blob.size())
      .bind(row.auxNumber)
      .bind(row.auxOffset)
      .execute();
}

// Without waiting and without a line on the error stream: an attempt that
// meets the lock is repeated.
int execQuietly(TrackFile& file, const char* sql) {
  return sqlite3_exec(file.connection()->handle(), sql, nullptr, nullptr, nullptr);
}

}  // namespace

void RowBacklog::add(const TrackFileRef& file, Row row, const std::function<void()>& settled) {
  if (!rows_.empty()) {
    rows_.push_back(std::move(row));
    flush();
    return;
  }
  if (!file->connected()) {
    ++lost_;
    return;
  }
  try {
    insertRow(*file, row);
    ++stored_;
    return;
  } catch (const sqlite_error& e) {
    // On the error stream already.
    if (!lockedOut(e.code())) {
      ++lost_;
      return;
    }
  }
  LUMARO_INFO(lcRecord) << "frames wait for the lock another program holds on " << file->info().fn;
  file_ = file;
  settled_ = settled;
  since_ = std::chrono::steady_clock::now();
  rows_.push_back(std::move(row));
  if (!listed_) retrying().push_back(shared_from_this());
  listed_ = true;
}

bool RowBacklog::flush() {
  if (rows_.empty()) return true;
  if (!file_->connected()) {
    giveUp("the track file was closed");
    return true;
  }
  const int begin = execQuietly(*file_, "BEGIN IMMEDIATE;");
  if (begin != SQLITE_OK) {
    if (!lockedOut(begin)) {
      giveUp(sqlite3_errstr(begin));
    } else if (std::chrono::steady_clock::now() - since_ >= std::chrono::seconds(kPatienceSeconds)) {
      giveUp("another program held the lock for " + std::to_string(kPatienceSeconds) + " s");
    } else {
      return false;
    }
    return true;
  }
  try {
    for (const Row& row : rows_) insertRow(*file_, row);
  } catch (const sqlite_error& e) {
    execQuietly(*file_, "ROLLBACK;");
    giveUp(e.what());
    return true;
  }
  const int commit = execQuietly(*file_, "COMMIT;");
  if (commit != SQLITE_OK) {
    execQuietly(*file_, "ROLLBACK;");
    if (lockedOut(commit)) return false;
    giveUp(sqlite3_errstr(commit));
    return true;
  }
  stored_ += std::int64_t(rows_.size());
  LUMARO_INFO(lcRecord) << rows_.size() << " waiting frames stored in " << file_->info().fn;
  settle();
  return true;
}

void RowBacklog::giveUp(const std::string& why) {
  LUMARO_WARNING(lcRecord) << "frames lost: " << rows_.size() << " rows could not go into " << file_->info().fn
                           << ": " << why;
  lost_ += std::int32_t(rows_.size());
  settle();
}

void RowBacklog::settle() {
  rows_.clear();
  // The callback may hold the owner of this backlog: released first.
  std::function<void()> settled = std::move(settled_);
  settled_ = nullptr;
  if (settled) settled();
  // Last, as it may close the track file.
  file_.reset();
}

void RowBacklog::retryAll() {
  auto& list = retrying();
  if (list.empty()) return;
  // Flushing may close a track file; nothing it does touches this list.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const std::shared_ptr<RowBacklog>& b) {
                              const bool done = b->flush();
                              if (done) b->listed_ = false;
                              return done;
                            }),
             list.end());
}
