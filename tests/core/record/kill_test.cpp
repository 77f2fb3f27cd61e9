// A recorder killed in the middle of a take: the take still opens, is
// listed and plays every frame whose pixels reached the disk. A frame's row
// goes in only once its pixels are written, so every listed frame is whole;
// a reader that finds the take unfinished puts it back to the rollback
// journal and gives it its index, but never while the recorder holds it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "core/record/file_system.h"
#include "core/record/generic_record_ops.h"
#include "core/record/playback_impl.h"
#include "core/record/track_paths.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"

TEST(KilledRecorder, TakeSurvivesWithEveryWrittenFrame) {
  const std::string dir = recordingsPath();
  const pid_t child = startRecorderChild(RECORD_KILL_CHILD, dir, "Killed take");
  ASSERT_GT(child, 0);
  // Kill once at least 40 frames' pixels are in the aux file.
  const std::int64_t frameBlock = 376832;  // 752 x 480 rounded up to 16384
  std::string aux;
  const bool enough = tickUntil([&] {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.path().extension() == ".aux0") aux = e.path().string();
    return !aux.empty() && fileSize(aux) >= 512 + 40 * frameBlock;
  }, kPatienceMs, 20);
  // Read while the recorder still writes: no repair, no waiting.
  if (enough) {
    std::string rec = aux.substr(0, aux.size() - 5) + ".rec";
    TrackFileRef f = openForRead(rec);
    EXPECT_TRUE(f->connected());
    EXPECT_EQ(sqliteCli(rec, "pragma journal_mode;"), "wal\n");
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(enough);
  ASSERT_TRUE(WIFSIGNALED(status));

  // Listed.
  Future_<TrackList> cat = trackCatalogue();
  ASSERT_TRUE(tickUntil([] { return !trackCatalogueImpl()->enumerating(); }));
  ASSERT_EQ(cat.value().size(), 1u);
  const RecordTrackInfo info = cat.value()[0];
  EXPECT_EQ(info.take_name, "Killed take");
  EXPECT_EQ(sqliteCli(info.fn, ".indexes"), "data_track_uid_frame_index\n");  // built at the first read
  EXPECT_EQ(sqliteCli(info.fn, "pragma journal_mode;"), "delete\n");
  EXPECT_FALSE(isNonDirectory(info.fn + "-wal"));

  // Every frame reads back exactly.
  ImageRecordOps reader("raw");
  ASSERT_TRUE(reader.open(info, false));
  std::map<std::int64_t, std::int64_t> offsets;
  {
    TrackFileRef f = openForRead(info.fn);
    Statement& s = f->statement("select frame_index, aux_offset from data;").execute();
    while (s.next()) offsets[s.int64At(0)] = s.int64At(1);
  }
  const std::int64_t auxSize = fileSize(auxPath(info.fn, 0));
  int complete = 0;
  std::int64_t lastComplete = -1;
  for (const auto& row : offsets) {
    Future_<ImageFrame> f = Future_<ImageFrame>::cast(reader.readAsync(row.first));
    ASSERT_TRUE(f);
    ASSERT_TRUE(tickUntil([&] { return f.isReady(); }));
    ASSERT_LE(row.second + 752 * 480, auxSize);
    EXPECT_TRUE(hasPattern(f.value(), f.value().index)) << f.value().index;
    ++complete;
    lastComplete = row.first;
  }
  EXPECT_GE(complete, 40);

  // And plays: the last complete frame is shown at its position.
  PlaybackImpl playback(makeValueFuture<UID>(info.take_uid), makeValueFuture<bool>(true), cat);
  auto map = std::make_shared<PlaybackTrackMapImpl>("imagef", "images");
  playback.addMap(map);
  ASSERT_EQ(map->size(), 1u);
  playback.setPosition(std::uint64_t(lastComplete) - playback.base());
  Future_<ImageFrame> shown = Future_<ImageFrame>::cast(map->frames().value()[0].second);
  ASSERT_TRUE(tickUntil([&] { return shown.value().timestamp == lastComplete; }));
  EXPECT_TRUE(hasPattern(shown.value(), shown.value().index));
}
