/*
 * Stores and reloads the track descriptions of a recordings folder in one SQLite table that holds
 * every folder's rows, keyed by folder and file name, in the user's cache directory.
 * loadCatalogueCache opens the file read-only and gives an empty map when there is no cache path,
 * no file, no table or any exception. storeCatalogueCache creates the directory and table if
 * needed, then replaces the folder's rows in one transaction. Both sides handle columns in the
 * same order: the name, the four identity values, the seven track-info columns through the shared
 * helpers, then created.
 */
#include "core/record/catalogue_cache.h"

#include <cstdlib>
#include <exception>

#include "core/record/record_log.h"
#include "core/record/sqlite_connection.h"
#include "core/record/sqlite_statement.h"
#include "core/record/track_info_columns.h"

namespace {

// The primary key (dir, name) allows one row per file name within a folder.
const char kSchemaSql[] =
    "create table if not exists track_file (dir text not null, name text not null, inode integer, size integer, "
    "modified_ns integer, changed_ns integer, track_uid text, format text, take_uid text, take_name text, "
    "data_type text, track_type text, track_name text, created integer, primary key (dir, name));";
const char kSelectSql[] =
    "select name, inode, size, modified_ns, changed_ns, track_uid, format, take_uid, take_name, data_type, "
    "track_type, track_name, created from track_file where dir = ?;";
const char kDeleteSql[] = "delete from track_file where dir = ?;";
const char kInsertSql[] =
    "insert into track_file (dir, name, inode, size, modified_ns, changed_ns, track_uid, format, take_uid, "
    "take_name, data_type, track_type, track_name, created) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

// A writer elsewhere (the window and the command line share the cache)
// holds the lock this long at most.
constexpr int kLockWaitMs = 500;

// XDG_CACHE_HOME counts only when it is an absolute path; an unset, empty or relative value falls
// back to $HOME/.cache. With no usable HOME either, the empty result turns off both loading and
// storing.
std::string cacheHome() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return home && home[0] ? std::string(home) + "/.cache" : std::string();
}

std::string cacheDir() {
  const std::string home = cacheHome();
  return home.empty() ? std::string() : home + "/Ardix";
}

}  // namespace

std::string catalogueCachePath() {
  const std::string dir = cacheDir();
  return dir.empty() ? std::string() : dir + "/catalogue.sqlite";
}

CachedTrackFiles loadCatalogueCache(const std::string& dir) {
  CachedTrackFiles files;
  const std::string path = catalogueCachePath();
  // Before the first store there is no file, so an empty map comes back without opening anything;
  // a directory at that path is skipped the same way.
  if (path.empty() || !isNonDirectory(path)) return files;
  try {
    SqliteConnection db(path, SqliteOpenMode::ReadOnly);
    db.setBusyTimeout(kLockWaitMs);
    // A database that was created but never written has no table and reads as empty.
    if (!db.hasTable("track_file")) return files;
    Statement s(db.handle(), kSelectSql);
    s.bind(dir).execute();
    while (s.next()) {
      CachedTrackFile f;
      const std::string name = s.textAt(0);
      // The inode is stored as a signed 64-bit integer (see the store below) and cast back to
      // unsigned here.
      f.identity = {std::uint64_t(s.int64At(1)), s.int64At(2), s.int64At(3), s.int64At(4)};
      f.info.fn = dir + "/" + name;
      readTrackInfoColumns(s, 5, f.info);
      f.info.created = s.int64At(12);
      files.emplace(name, std::move(f));
    }
  } catch (const std::exception& e) {
    LUMARO_WARNING(lcRecord) << "the catalogue cache " << path << " is not read (" << e.what()
                             << "): every take is read from its file";
    // Rows read before the failure are dropped, so a partly read cache is never used.
    files.clear();
  }
  return files;
}

bool storeCatalogueCache(const std::string& dir, const CachedTrackFiles& files) {
  const std::string path = catalogueCachePath();
  if (path.empty() || !makeDirectories(cacheDir())) return false;
  try {
    SqliteConnection db(path, SqliteOpenMode::Create);
    db.setBusyTimeout(kLockWaitMs);
    db.exec(kSchemaSql);
    // IMMEDIATE takes the write lock at the start, so waiting under the busy timeout happens here
    // rather than partway through. The delete and the inserts become visible together at COMMIT.
    db.exec("BEGIN IMMEDIATE;");
    // Deleting first means files that have left the folder lose their rows.
    Statement(db.handle(), kDeleteSql).bind(dir).execute();
    Statement insert(db.handle(), kInsertSql);
    for (const auto& [name, f] : files) {
      // reset lets the one prepared statement take each row; the binds follow the column order of
      // kInsertSql.
      insert.reset()
          .bind(dir)
          .bind(name)
          .bind(std::int64_t(f.identity.inode))
          .bind(f.identity.size)
          .bind(f.identity.modifiedNs)
          .bind(f.identity.changedNs);
      bindTrackInfoColumns(insert, f.info).bind(f.info.created).execute();
    }
    db.exec("COMMIT;");
    return true;
  } catch (const std::exception& e) {
    LUMARO_WARNING(lcRecord) << "the catalogue cache " << path << " is not written (" << e.what() << ")";
    return false;
  }
}
