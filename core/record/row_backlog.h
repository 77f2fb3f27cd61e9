#pragma once
// Frame rows on their way into a recorded track's database. A row normally
// goes in at once. While another program holds a write lock on the database
// (an sqlite3 shell inside a transaction, a backup tool) the row waits here,
// with every row after it, and they all go in, in order, as soon as the lock
// is gone: the frame's pixels are on disk already, and dropping its row would
// lose the frame. Nothing blocks meanwhile: each attempt asks for the lock
// without waiting, on the next row and on every main tick. The backlog keeps
// the track file open while rows wait, so a take is not closed without them.
// Rows that waited kPatienceSeconds for a lock that never went are given up,
// said on the error stream and counted as lost; so are rows SQLite refuses
// for any other reason (a full disk). Main thread only (file completions
// and the main tick).

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/record/track_file.h"

class RowBacklog : public std::enable_shared_from_this<RowBacklog> {
 public:
  static constexpr int kPatienceSeconds = 30;

  struct Row {
    std::int64_t index = 0;
    std::vector<std::uint8_t> blob;
    std::int32_t auxNumber = -1;
    std::int64_t auxOffset = 0;
  };

  // Stores the row in `file` (its track's UID) now, or once the lock is gone.
  // `settled` runs when rows that waited have gone in or been given up (the
  // figures changed); it is kept only while they wait.
  void add(const TrackFileRef& file, Row row, const std::function<void()>& settled);
  // Rows waiting for a lock.
  std::int32_t waiting() const { return std::int32_t(rows_.size()); }
  // Rows that could not be stored.
  std::int32_t lost() const { return lost_; }
  // Rows that went into the database.
  std::int64_t stored() const { return stored_; }

  // One attempt for every backlog with waiting rows (the main tick runs it).
  static void retryAll();

 private:
  // One attempt; true once nothing waits any more (stored or given up).
  bool flush();
  void giveUp(const std::string& why);
  // Nothing waits any more: tells the owner, lets the file go.
  void settle();

  TrackFileRef file_;  // held while rows wait
  std::function<void()> settled_;
  std::deque<Row> rows_;
  std::chrono::steady_clock::time_point since_;
  std::int32_t lost_ = 0;
  std::int64_t stored_ = 0;
  bool listed_ = false;  // in the list the main tick retries
};
