#pragma once
// A prepared statement with typed binds and row access. Executing runs the
// first step at once; iteration hands out that stored first result, then
// steps again. Reused through reset (see the track file's statement cache).

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>

class Statement {
 public:
  // Prepares; throws sqlite_error.
  Statement(sqlite3* db, std::string sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  const std::string& sql() const { return sql_; }
  // Ready for a new execution: bindings cleared, bind position 1.
  Statement& reset();
  // Each bind takes the next position.
  Statement& bind(std::int64_t v);
  Statement& bind(std::int32_t v);
  Statement& bind(const std::string& v);
  Statement& bindBlob(const void* data, std::size_t size);
  // Runs the first step; throws sqlite_error on failure.
  Statement& execute();
  // True while there is a row: the first call takes the first step's result.
  bool next();

  bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::int64_t int64At(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::int32_t int32At(int column) const { return sqlite3_column_int(stmt_, column); }
  // Whether the column holds an integer (not text, a real or NULL, which
  // the accessors above would turn into a number).
  bool isInteger(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER; }
  std::string textAt(int column) const;
  // Valid until the next step or reset.
  std::pair<const std::uint8_t*, std::size_t> blobAt(int column) const;

 private:
  // Row (true), done (false), or throws.
  bool step();

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string sql_;
  int bindPos_ = 1;
  bool firstRow_ = false;
  bool firstPending_ = false;
  bool done_ = false;
};
