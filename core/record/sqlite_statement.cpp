/*
 * Wraps one prepared SQLite statement. Binds fill the parameters in call order, execute takes the
 * first step and keeps its result, and next hands that result out before stepping further. done_
 * keeps a finished statement from being run again. reset returns the statement to a fresh state so
 * it can be reused, and every failing result code throws through checkSqlite or throwSqlite.
 */
#include "core/record/sqlite_statement.h"

#include "core/record/sqlite_connection.h"

Statement::Statement(sqlite3* db, std::string sql) : db_(db), sql_(std::move(sql)) {
  // A null connection throws at once, before anything is prepared, so stmt_ stays null.
  if (!db_) throwSqlite(SQLITE_MISUSE, "db n/a");
  checkSqlite(db_, sqlite3_prepare_v2(db_, sql_.c_str(), int(sql_.size()), &stmt_, nullptr));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::reset() {
  // The result only repeats the error of the last step, already reported.
  sqlite3_reset(stmt_);
  // With the bindings cleared, a parameter left unbound in the next run reads as NULL instead of
  // keeping the last value.
  checkSqlite(db_, sqlite3_clear_bindings(stmt_));
  bindPos_ = 1;
  firstPending_ = false;
  done_ = false;
  return *this;
}

Statement& Statement::bind(std::int64_t v) {
  // The position advances even when the bind throws, so a later bind goes to the following
  // parameter.
  checkSqlite(db_, sqlite3_bind_int64(stmt_, bindPos_++, v));
  return *this;
}

Statement& Statement::bind(std::int32_t v) {
  checkSqlite(db_, sqlite3_bind_int(stmt_, bindPos_++, v));
  return *this;
}

Statement& Statement::bind(const std::string& v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string or buffer may go right
  // after the bind.
  checkSqlite(db_, sqlite3_bind_text(stmt_, bindPos_++, v.data(), int(v.size()), SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bindBlob(const void* data, std::size_t size) {
  checkSqlite(db_, sqlite3_bind_blob(stmt_, bindPos_++, data, int(size), SQLITE_TRANSIENT));
  return *this;
}

bool Statement::step() {
  // A step after "done" would run the statement again.
  if (done_) return false;
  const int rc = sqlite3_step(stmt_);
  // SQLITE_OK counts as a row here as well as SQLITE_ROW.
  if (rc == SQLITE_ROW || rc == SQLITE_OK) return true;
  done_ = true;
  if (rc == SQLITE_DONE) return false;
  throwSqlite(rc, sqlite3_errmsg(db_));
}

Statement& Statement::execute() {
  // A statement that returns no rows is finished by this single step; any rows after the first
  // come from next.
  firstRow_ = step();
  firstPending_ = true;
  return *this;
}

bool Statement::next() {
  if (firstPending_) {
    firstPending_ = false;
    // Returning the stored result keeps execute's row from being skipped by a second step.
    return firstRow_;
  }
  return step();
}

std::string Statement::textAt(int column) const {
  const auto* p = sqlite3_column_text(stmt_, column);
  return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(sqlite3_column_bytes(stmt_, column)))
           : std::string();
}

std::pair<const std::uint8_t*, std::size_t> Statement::blobAt(int column) const {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  return {p, std::size_t(sqlite3_column_bytes(stmt_, column))};
}
