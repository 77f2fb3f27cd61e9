#pragma once
// A take is recorded with write-ahead logging, so that readers in other
// processes never block the recorder; once it is closed its database goes
// back to the ordinary rollback journal, so that a finished take is again
// one ".rec" beside its pixel files, readable from read-only media and by
// older readers. The switch needs the database to itself: while another
// connection holds it, the switch is retried at every application tick for
// a while. Main thread only.

#include <cstddef>
#include <memory>
#include <string>

#include "core/record/sqlite_connection.h"

// Seconds the switch is retried before the connection closes without it (the
// file then stays in write-ahead mode, which every reader still reads).
constexpr int kJournalSwitchPatienceSeconds = 15;

// Takes over the recorder's connection to `path` (statements finalized):
// switches it back and closes it, now or at a later tick.
void finishTrackDatabase(std::unique_ptr<SqliteConnection> db, const std::string& path);
// Connections still waiting for the database to themselves.
std::size_t finishingTrackDatabaseCount();

// For readers: a take that was never closed (a killed recorder) is put back
// to the rollback journal and given its index, but only when that can be
// done at once: never while another connection holds the file (a recorder
// still writing it), never waiting for a lock, and quietly giving up on a
// read-only or full file system. Reading never depends on it.
void repairTrackDatabase(const std::string& path);
