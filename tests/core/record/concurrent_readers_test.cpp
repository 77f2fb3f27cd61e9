// A take read by other connections while it is recorded (another process
// does the same through its own connection): the recorder writes ahead of a
// log, so a reader never makes it wait or lose a frame; another writer's
// lock makes frames wait, never vanish; once closed, the take is one ".rec"
// with the rollback journal again, as soon as nobody else holds it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/record/file_system.h"
#include "core/record/generic_record_ops.h"
#include "core/record/record_stats.h"
#include "core/record/track_file.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"

namespace {

// A connection of its own to a track file, holding a read transaction (a
// select stepped once and not reset) or the write lock while asked to.
class OtherConnection {
 public:
  explicit OtherConnection(const std::string& path, bool readOnly = true) {
    sqlite3_open_v2(path.c_str(), &db_, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    // A connection holds the file once it has read it.
    exec("select count(*) from track_info;");
  }
  ~OtherConnection() {
    sqlite3_finalize(read_);
    sqlite3_close_v2(db_);
  }
  void holdReadTransaction() {
    sqlite3_prepare_v2(db_, "select frame_index from data;", -1, &read_, nullptr);
    sqlite3_step(read_);
  }
  int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
};

std::int64_t rows(const std::string& path) { return std::stoll(sqliteCli(path, "select count(*) from data;")); }

}  // namespace

TEST(ConcurrentReaders, ReadersNeverStallTheRecorderAndTheTakeEndsAsOneFile) {
  const RecordTrackInfo info = trackInfo("Watched");
  startTakeStatistics(info.take_uid);
  auto writer = std::make_unique<ImageRecordOps>("raw");
  ASSERT_TRUE(writer->open(info, true));
  const std::string path = writer->info().fn;
  EXPECT_EQ(sqliteCli(path, "pragma journal_mode;"), "wal\n");

  {
    OtherConnection reader(path);
    reader.holdReadTransaction();
    for (int i = 1; i <= 60; ++i) {
      writer->write(i, patternFrame(64, 16, i, i));
      if (i % 10 == 0) {
        ASSERT_TRUE(tickUntil([&] { return writer->pendingWrites() == 0; }));
      }
    }
  }
  EXPECT_EQ(takeStatistics(info.take_uid).drops, 0);
  EXPECT_EQ(rows(path), 60);

  // Closed while another connection still holds the file: the switch back
  // waits for it, and the recorder's count of open files says so.
  auto reader = std::make_unique<OtherConnection>(path);
  writer.reset();
  tickFor(100);
  EXPECT_EQ(openTrackFileCount(), 1u);
  EXPECT_TRUE(isNonDirectory(path + "-wal"));
  reader.reset();
  ASSERT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  EXPECT_EQ(sqliteCli(path, "pragma journal_mode;"), "delete\n");
  EXPECT_EQ(sqliteCli(path, ".indexes"), "data_track_uid_frame_index\n");
  for (const char* beside : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(isNonDirectory(path + beside)) << beside;
  EXPECT_EQ(trackIndices(path).size(), 60u);
  stopTakeStatistics(info.take_uid);
}

TEST(ConcurrentReaders, FramesWaitForAnotherWritersLock) {
  const RecordTrackInfo info = trackInfo("Locked out");
  startTakeStatistics(info.take_uid);
  ImageRecordOps writer("raw");
  ASSERT_TRUE(writer.open(info, true));
  const std::string path = writer.info().fn;
  {
    // Another writer holds the write lock: the recorder never blocks on it,
    // and the rows of frames whose pixels are on disk wait for it.
    OtherConnection other(path, false);
    ASSERT_EQ(other.exec("begin immediate;"), SQLITE_OK);
    for (int i = 1; i <= 5; ++i) writer.write(i, patternFrame(64, 16, i, i));
    ASSERT_TRUE(tickUntil([&] { return writer.pendingWrites() == 0; }));
    other.exec("commit;");
  }
  for (int i = 6; i <= 8; ++i) writer.write(i, patternFrame(64, 16, i, i));
  ASSERT_TRUE(tickUntil([&] { return writer.pendingWrites() == 0; }));
  EXPECT_EQ(takeStatistics(info.take_uid).drops, 0);
  EXPECT_EQ(trackIndices(path), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  stopTakeStatistics(info.take_uid);
}
