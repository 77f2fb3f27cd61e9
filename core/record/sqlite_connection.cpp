#include "core/record/sqlite_connection.h"

#include <filesystem>

#include "core/record/file_system.h"
#include "core/record/record_log.h"
#include "core/record/sqlite_statement.h"

void throwSqlite(int code, const std::string& message) {
  LUMARO_WARNING(lcRecord) << "sqlite error: " << code << ": " << message;
  throw sqlite_error(code, message);
}

void checkSqlite(sqlite3* db, int rc) {
  if (rc == SQLITE_OK) return;
  throwSqlite(rc, db ? sqlite3_errmsg(db) : "db n/a");
}

namespace {

// "file:" URI of a path: every byte but unreserved ones and "/" escaped, so
// that no "?" or "#" in a file name reads as a parameter.
std::string fileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += char(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// How to read the database at `path` without writing or creating any file.
// SQLite's reader of a file in write-ahead mode creates its "-wal" and
// rewrites (or creates) its "-shm" index, so: a file without a log is read
// as immutable (all it holds is in it); a log with its index is read with
// the index left read-only; a log without one cannot be read untouched, and
// the file is read without it (said on the error stream). A rollback
// journal beside it is SQLite's to judge, read-only.
std::string untouchedUri(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  const std::string beside = ec ? path : real.string();
  const bool log = isNonDirectory(beside + "-wal");
  if (!log && isNonDirectory(beside + "-journal")) return fileUri(path) + "?mode=ro";
  if (log && isNonDirectory(beside + "-shm")) return fileUri(path) + "?mode=ro&readonly_shm=1";
  if (log) LUMARO_WARNING(lcRecord) << path << ": its write-ahead log is not read (no index beside it)";
  return fileUri(path) + "?mode=ro&immutable=1";
}

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path, SqliteOpenMode mode) {
  int flags = mode == SqliteOpenMode::Create      ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
              : mode == SqliteOpenMode::ReadWrite ? SQLITE_OPEN_READWRITE
                                                  : SQLITE_OPEN_READONLY;
  std::string name = path;
  if (mode == SqliteOpenMode::ReadOnlyUntouched) {
    name = untouchedUri(path);
    flags |= SQLITE_OPEN_URI;
  }
  const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "db n/a";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throwSqlite(rc, message);
  }
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

void SqliteConnection::exec(const std::string& sql) {
  Statement s(db_, sql);
  s.execute();
}

bool SqliteConnection::tryExec(const std::string& sql) {
  return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

void SqliteConnection::setBusyTimeout(int ms) { sqlite3_busy_timeout(db_, ms); }

std::string SqliteConnection::journalMode() {
  sqlite3_stmt* s = nullptr;
  std::string mode;
  if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode;", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(s, 0);
    if (text) mode = reinterpret_cast<const char*>(text);
  }
  sqlite3_finalize(s);
  return mode;
}

bool SqliteConnection::readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

bool SqliteConnection::hasSchemaEntry(const char* type, const std::string& name) {
  Statement s(db_, "select count(*) from sqlite_master where type=? and name=?;");
  s.bind(std::string(type)).bind(name).execute();
  return s.next() && s.int64At(0) > 0;
}

bool SqliteConnection::hasTable(const std::string& name) { return hasSchemaEntry("table", name); }

bool SqliteConnection::hasIndex(const std::string& name) { return hasSchemaEntry("index", name); }
