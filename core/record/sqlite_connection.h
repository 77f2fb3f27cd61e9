#pragma once
// A small RAII layer over SQLite's C interface: the connection, and the
// error rule shared by every call (a non-zero result code writes
// "sqlite error: " code ": " message and throws sqlite_error).

#include <sqlite3.h>

#include <stdexcept>
#include <string>

class sqlite_error : public std::runtime_error {
 public:
  sqlite_error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Throws for a non-zero `rc`, with the connection's message ("db n/a" without
// a connection).
void checkSqlite(sqlite3* db, int rc);
[[noreturn]] void throwSqlite(int code, const std::string& message);

// ReadOnly never writes the file (readers of a take); ReadOnlyUntouched
// neither writes nor creates any file beside it, not even the log or the
// shared index of a database in write-ahead mode (a take that is not ours
// to change; a log without its index is then not read); ReadWrite opens an
// existing database for writing (read-only when the file does not allow
// writing); Create also creates a missing one.
enum class SqliteOpenMode { ReadOnly, ReadOnlyUntouched, ReadWrite, Create };

class SqliteConnection {
 public:
  // Throws sqlite_error.
  SqliteConnection(const std::string& path, SqliteOpenMode mode);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs one statement that returns no rows the caller needs.
  void exec(const std::string& sql);
  // Runs one statement; false (and no line on the error stream) when it
  // fails. For work that may be left undone.
  bool tryExec(const std::string& sql);
  // How long a statement waits for another connection's lock before it
  // fails with "database is locked"; 0 never waits.
  void setBusyTimeout(int ms);
  // "delete", "wal", ... as SQLite names it; empty when it cannot be read.
  std::string journalMode();
  bool readOnly() const;
  bool hasTable(const std::string& name);
  bool hasIndex(const std::string& name);

 private:
  bool hasSchemaEntry(const char* type, const std::string& name);
  sqlite3* db_ = nullptr;
};
