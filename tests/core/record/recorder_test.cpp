// The recorder on real files: tracks, take and track identities, formats,
// statistics, and what stop leaves on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/async/function_future.h"
#include "core/record/async_file_io.h"
#include "core/record/generic_record_ops.h"
#include "core/record/record_clock.h"
#include "core/record/record_impl.h"
#include "core/record/track_paths.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"

namespace {

std::vector<std::string> recFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(recordingsPath(), ec))
    if (e.path().extension() == ".rec") files.push_back(e.path().string());
  return files;
}

// A recorder with one image track fed by `frames`.
struct Rig {
  explicit Rig(Future_<std::string> name = makeValueFuture<std::string>("pano")) {
    track = recorder.addTrack("imagef", kImagesTrackType, name);
    track->setSource(frames);
    track->setOwner(&recorder);
  }
  // Every track file of the take closed (pending writes done).
  ~Rig() {
    recorder.stop();
    EXPECT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  }
  void feed(int from, int to, int width = 64, int height = 16) {
    for (int i = from; i <= to; ++i) frames.set(patternFrame(width, height, std::int64_t(i) * 16666667, i));
  }
  RecordImpl recorder;
  ValueFuture_<ImageFrame> frames = makeValueFuture<ImageFrame>();
  RecordTrackImpl* track = nullptr;
};

}  // namespace

// One registered track gives one ".rec" file carrying the take's description.
TEST(Recorder, StartCreatesOneTrackFile) {
  Rig rig;
  const UID take = rig.recorder.start("Bench test (3)");
  EXPECT_TRUE(rig.recorder.recording().value());
  ASSERT_NE(rig.track->ops(), nullptr);
  const auto files = recFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(sqliteCli(files[0], "select take_uid,take_name,data_type,track_type,format,track_name from track_info;"),
            take.toString() + "|Bench test (3)|imagef|images|raw|pano\n");
  EXPECT_EQ(rig.track->ops()->info().track_uid, RecordTrackImpl::trackUid(take, "imagef", "images", rig.track->name()));
  rig.recorder.stop();
  EXPECT_FALSE(rig.recorder.recording().value());
  EXPECT_EQ(rig.track->ops(), nullptr);
}

TEST(Recorder, TrackIdentities) {
  const UID a = UID::create(), b = UID::create();
  const auto name = makeValueFuture<std::string>("pano");
  EXPECT_EQ(RecordTrackImpl::trackUid(a, "imagef", "images", name), RecordTrackImpl::trackUid(a, "imagef", "images", name));
  EXPECT_NE(RecordTrackImpl::trackUid(a, "imagef", "images", name), RecordTrackImpl::trackUid(b, "imagef", "images", name));
  // Take in diagnostic form, then data type, track type and name, hashed.
  std::ostringstream text;
  text << a << "imagefimagespano";
  EXPECT_EQ(RecordTrackImpl::trackUid(a, "imagef", "images", name), UID::fromText(text.str()));

  // No name: empty track_name and no name part in the file name.
  Rig rig{makeValueFuture<std::string>()};
  const UID take = rig.recorder.start("Nameless");
  ASSERT_NE(rig.track->ops(), nullptr);
  const RecordTrackInfo& info = rig.track->ops()->info();
  EXPECT_EQ(info.track_name, "");
  EXPECT_EQ(info.fn, recordingsPath() + "/Nameless-" + info.track_uid.toString() + ".rec");
  rig.recorder.stop();
  (void)take;
}

// A format without a factory: that track records nothing, the take starts.
TEST(Recorder, UnknownFormatRecordsNothing) {
  Rig rig;
  rig.recorder.start("No format", {{"imagef", "mp4"}});
  EXPECT_TRUE(rig.recorder.recording().value());
  EXPECT_EQ(rig.track->ops(), nullptr);
  rig.feed(1, 3);
  EXPECT_TRUE(recFiles().empty());
  rig.recorder.stop();
}

// Frames are written only while the owner is set and a take records.
TEST(Recorder, WritesWhileRecordingAndOwned) {
  Rig rig;
  rig.feed(1, 2);  // before start: nothing
  rig.recorder.start("Owned");
  rig.feed(3, 5);
  rig.track->setOwner(nullptr);
  rig.feed(6, 7);
  rig.track->setOwner(&rig.recorder);
  rig.feed(8, 8);
  // Rows go in as their pixels reach the disk.
  std::vector<std::int64_t> indices;
  EXPECT_TRUE(tickUntil([&] {
    rig.track->ops()->listIndices(indices);
    return indices.size() == 4u;
  }));
  rig.recorder.stop();
  rig.feed(9, 9);
}

// 100 MB in 10 s is 10 MB/s whatever the current write speed; after stop the
// figures go inactive within one period.
TEST(Recorder, StatisticsRateAndStop) {
  std::uint64_t now = 5000000000;
  setRecordClock([&] { return now; });
  auto take = makeValueFuture<UID>(UID::create());
  auto recording = makeValueFuture<bool>(true);
  Future_<RecordStats> stats = RecordImpl::stats(take, recording);
  EXPECT_FALSE(stats.value().active);  // no entry yet
  RecordImpl::startStatistics(take.value());
  publishTrackStatistics(take.value(), UID::fromText("t1"), 60000000, 3, 1);
  publishTrackStatistics(take.value(), UID::fromText("t2"), 40000000, 2, 0);
  publishTrackStatistics(UID::fromText("other take"), UID::fromText("t3"), 1, 1, 1);
  now += 10000000;
  ASSERT_TRUE(tickUntil([&] { return stats.value().active; }));
  const RecordStats s = stats.value();
  EXPECT_EQ(s.bytes, 100000000u);
  EXPECT_DOUBLE_EQ(s.rate, 10000000.0);
  EXPECT_EQ(s.pending, 5);
  EXPECT_EQ(s.drops, 1);
  recording.set(false);
  EXPECT_FALSE(stats.value().active);
  recording.set(true);
  RecordImpl::stopStatistics(take.value());
  ASSERT_TRUE(tickUntil([&] { return !stats.value().active; }));
  setRecordClock(nullptr);
}

// Stop with pixel writes pending: they still reach the file, and the track
// file closes after the last one, with its index.
TEST(Recorder, StopLetsPendingWritesFinish) {
  Rig rig;
  rig.recorder.start("Pending at stop");
  const std::string path = rig.track->ops()->info().fn;
  AsyncFileIO::instance().hold(true);
  rig.feed(1, 40, 752, 480);
  rig.recorder.stop();
  EXPECT_EQ(sqliteCli(path, ".indexes"), "");  // not while writing
  AsyncFileIO::instance().hold(false);
  ASSERT_TRUE(tickUntil([&] { return sqliteCli(path, ".indexes") == "data_track_uid_frame_index\n"; }));

  auto reader = openTrackReader(path);
  ASSERT_TRUE(reader);
  const std::vector<std::int64_t> indices = trackIndices(path);
  ASSERT_EQ(indices.size(), 40u);
  for (int i = 1; i <= 40; ++i) {
    Future_<ImageFrame> f = Future_<ImageFrame>::cast(reader->readAsync(indices[std::size_t(i - 1)]));
    ASSERT_TRUE(tickUntil([&] { return f.isReady(); }));
    EXPECT_TRUE(hasPattern(f.value(), i)) << i;
  }
}

// Another program holding the write lock on the take's database: the frames
// that arrive meanwhile wait for it (counted as pending, never dropped) and
// all go in once it is released; the file stays open until they have.
TEST(Recorder, FramesWaitForAnotherProgramsLock) {
  Rig rig;
  const UID take = rig.recorder.start("Locked");
  RecordImpl::startStatistics(take);
  const std::string path = rig.track->ops()->info().fn;
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  rig.feed(1, 5);
  ASSERT_TRUE(tickUntil([&] { return rig.track->ops() && takeStatistics(take).pending == 5; }));
  rig.feed(6, 10);
  rig.recorder.stop();
  tickFor(200);
  EXPECT_EQ(takeStatistics(take).pending, 10) << "every row still waits";
  EXPECT_GT(openTrackFileCount(), 0u) << "the file stays open for them";
  EXPECT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  ASSERT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  const RecordStats stats = takeStatistics(take);
  EXPECT_EQ(stats.drops, 0);
  EXPECT_EQ(stats.pending, 0);
  RecordImpl::stopStatistics(take);
  const std::vector<std::int64_t> indices = trackIndices(path);
  ASSERT_EQ(indices.size(), 10u);
  auto reader = openTrackReader(path);
  ASSERT_TRUE(reader);
  for (int i = 1; i <= 10; ++i) {
    Future_<ImageFrame> f = Future_<ImageFrame>::cast(reader->readAsync(indices[std::size_t(i - 1)]));
    ASSERT_TRUE(tickUntil([&] { return f.isReady(); }));
    EXPECT_TRUE(hasPattern(f.value(), i)) << i;
  }
}
