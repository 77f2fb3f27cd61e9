#include "core/record/sqlite_connection.h"

#include <iostream>

#include "core/record/sqlite_statement.h"

void throwSqlite(int code, const std::string& message) {
  std::cerr << "sqlite error: " << code << ": " << message << std::endl;
  throw sqlite_error(code, message);
}

void checkSqlite(sqlite3* db, int rc) {
  if (rc == SQLITE_OK) return;
  throwSqlite(rc, db ? sqlite3_errmsg(db) : "db n/a");
}

SqliteConnection::SqliteConnection(const std::string& path, SqliteOpenMode mode) {
  const int flags = mode == SqliteOpenMode::ReadOnly ? SQLITE_OPEN_READONLY
                    : mode == SqliteOpenMode::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                     : SQLITE_OPEN_READWRITE;
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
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
