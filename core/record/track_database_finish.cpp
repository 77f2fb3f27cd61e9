#include "core/record/track_database_finish.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/async/main_tick.h"
#include "core/record/file_system.h"
#include "core/record/record_log.h"
#include "core/record/track_file.h"

namespace {

struct Finishing {
  std::unique_ptr<SqliteConnection> db;
  std::string path;
  std::chrono::steady_clock::time_point giveUp;
};

// Closed at exit, so that SQLite folds the log back into the file when it
// can.
std::vector<Finishing>& finishing() {
  static std::vector<Finishing> list;
  return list;
}

const char kRollbackJournalSql[] = "PRAGMA journal_mode=DELETE;";

// Fails at once (SQLITE_BUSY) while any other connection has the file open.
bool backToRollbackJournal(SqliteConnection& db) {
  return db.tryExec(kRollbackJournalSql) && db.journalMode() == "delete";
}

void retryFinishing() {
  auto& list = finishing();
  const auto now = std::chrono::steady_clock::now();
  for (auto it = list.begin(); it != list.end();) {
    if (backToRollbackJournal(*it->db)) {
      it = list.erase(it);
    } else if (now >= it->giveUp) {
      LUMARO_WARNING(lcRecord) << "track file left in write-ahead mode (another program keeps it open): "
                               << it->path;
      it = list.erase(it);
    } else {
      ++it;
    }
  }
}

const TickHookRegistration retry(TickStage::FileDelivery, [] {
  if (!finishing().empty()) retryFinishing();
});

}  // namespace

void finishTrackDatabase(std::unique_ptr<SqliteConnection> db, const std::string& path) {
  if (!db || backToRollbackJournal(*db)) return;
  finishing().push_back(
      {std::move(db), path, std::chrono::steady_clock::now() + std::chrono::seconds(kJournalSwitchPatienceSeconds)});
}

std::size_t finishingTrackDatabaseCount() { return finishing().size(); }

void repairTrackDatabase(const std::string& path) {
  // Folding the log in and building the index need room: twice what the
  // database and its log hold, with a margin. On a fuller disk the attempt
  // would only fail half way, so it is not made.
  const std::int64_t needed = 2 * (std::max<std::int64_t>(fileSize(path), 0) +
                                   std::max<std::int64_t>(fileSize(path + "-wal"), 0)) + (std::int64_t(1) << 20);
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  const std::int64_t free = freeDiskSpace(dir.empty() ? "." : dir);
  if (free >= 0 && free < needed) return;
  try {
    SqliteConnection db(path, SqliteOpenMode::ReadWrite);
    db.setBusyTimeout(0);
    if (db.readOnly() || !backToRollbackJournal(db)) return;
    db.tryExec(kDataIndexSql);
  } catch (const sqlite_error&) {
    // Left as it is: readers read it all the same.
  }
}
