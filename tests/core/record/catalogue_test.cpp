// The track catalogue over a real recordings directory: enumeration in
// batches, files that are not tracks, takes recorded, renamed and deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/async/function_future.h"
#include "core/record/file_system.h"
#include "core/record/generic_record_ops.h"
#include "core/record/record_impl.h"
#include "core/record/sqlite_connection.h"
#include "core/record/sqlite_statement.h"
#include "core/record/track_file.h"
#include "core/record/track_paths.h"
#include "core/record/track_views.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"

namespace {

// A closed track of `frames` frames in the recordings directory.
RecordTrackInfo makeTrack(const RecordTrackInfo& info, int frames = 1) {
  RecordTrackInfo stored;
  {
    ImageRecordOps ops("raw");
    EXPECT_TRUE(ops.open(info, true));
    for (int i = 1; i <= frames; ++i) ops.write(i, patternFrame(32, 4, i, i));
    stored = ops.info();
  }
  EXPECT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  return stored;
}

std::size_t countTake(const TrackList& list, const UID& take) {
  return std::size_t(std::count_if(list.begin(), list.end(), [&](const RecordTrackInfo& t) { return t.take_uid == take; }));
}

std::set<std::string> listedFiles(const TrackList& list) {
  std::set<std::string> files;
  for (const RecordTrackInfo& t : list) EXPECT_TRUE(files.insert(t.fn).second) << t.fn << " listed twice";
  return files;
}

std::set<std::string> trackFilesOnDisk() {
  std::set<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(recordingsPath()))
    if (e.path().extension() == ".rec") files.insert(e.path().string());
  return files;
}

}  // namespace

// Forty tracks (without frames, so no aux files) come in growing batches,
// the first of at most sixteen, each noticed once; a ".rec.bak" copy and a
// ".rec" that is not a track file are never listed.
TEST(Catalogue, ListsFilesInGrowingBatches) {
  const RecordTrackInfo first = makeTrack(trackInfo("Take"), 0);
  for (int i = 1; i < 40; ++i) makeTrack(trackInfo("Take " + std::to_string(i)), 0);
  std::filesystem::copy_file(first.fn, first.fn + ".bak");
  writeFileBytes(recordingsPath() + "/junk.rec", "not a database");
  LogCapture log;
  TrackListFutureImpl* cat = new TrackListFutureImpl(recordingsPath());
  Future_<TrackList> handle = Future_<TrackList>::adopt(cat);
  std::vector<std::size_t> sizes;
  Future_<void> watch = functionFuture({handle}, [&] { sizes.push_back(cat->tracks().size()); }, false);
  EXPECT_TRUE(cat->enumerating());
  ASSERT_TRUE(tickUntil([&] { return !cat->enumerating(); }));
  EXPECT_EQ(cat->tracks().size(), 40u);
  ASSERT_GE(sizes.size(), 2u);
  EXPECT_LE(sizes.front(), TrackListFutureImpl::kFirstBatch);
  EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
  EXPECT_EQ(sizes.back(), 40u);
  EXPECT_NE(log.text().find("Failed opening " + recordingsPath() + "/junk.rec: file is not a database"),
            std::string::npos);
  EXPECT_EQ(log.text().find("duplicate"), std::string::npos) << log.text();
  for (const RecordTrackInfo& t : cat->tracks()) EXPECT_EQ(t.fn.substr(t.fn.size() - 4), ".rec");
  EXPECT_EQ(countTake(cat->tracks(), first.take_uid), 1u);
}

// Another program adds, renames and deletes takes while the scan runs (here
// when the first batch has come): the finished list holds every track file
// the directory holds then, each once, and nothing else.
TEST(Catalogue, ListsTheDirectoryAsItIsAfterChangesDuringTheScan) {
  std::vector<RecordTrackInfo> made;
  for (int i = 0; i < 60; ++i) made.push_back(makeTrack(trackInfo("Take " + std::to_string(i)), 0));
  // A take the other program brings in later.
  const std::string outside = recordingsPath() + "-elsewhere.rec";
  const RecordTrackInfo brought = makeTrack(trackInfo("Brought in"), 0);
  std::filesystem::rename(brought.fn, outside);

  TrackListFutureImpl* cat = new TrackListFutureImpl(recordingsPath());
  Future_<TrackList> handle = Future_<TrackList>::adopt(cat);
  bool changed = false;
  Future_<void> watch = functionFuture({handle}, [&] {
    if (changed || cat->tracks().empty()) return;
    changed = true;
    const std::string listed = cat->tracks().front().fn;
    std::filesystem::remove(listed);
    std::filesystem::remove(made[59].fn);
    std::filesystem::rename(made[30].fn, recordingsPath() + "/Renamed-" + made[30].track_uid.toString() + ".rec");
    std::filesystem::rename(outside, brought.fn);
  }, false);
  ASSERT_TRUE(tickUntil([&] { return !cat->enumerating(); }));
  ASSERT_TRUE(changed);
  EXPECT_EQ(listedFiles(cat->tracks()), trackFilesOnDisk());
  EXPECT_EQ(cat->tracks().size(), 59u);
  EXPECT_TRUE(cat->duplicates().empty());
}

namespace {

// The names the catalogue lists once it has scanned the folder.
std::set<std::string> scannedTakeNames() {
  TrackListFutureImpl* cat = new TrackListFutureImpl(recordingsPath());
  Future_<TrackList> handle = Future_<TrackList>::adopt(cat);
  EXPECT_TRUE(tickUntil([&] { return !cat->enumerating(); }));
  std::set<std::string> names;
  for (const RecordTrackInfo& t : cat->tracks()) names.insert(t.take_name);
  return names;
}

void setCachedTakeName(const std::string& name) {
  SqliteConnection db(catalogueCachePath(), SqliteOpenMode::ReadWrite);
  Statement(db.handle(), "update track_file set take_name = ?;").bind(name).execute();
}

}  // namespace

// A scan stores what it read; the next takes a file's stored description
// only while the file is unchanged, and a cache that cannot be read only
// makes the scan slower.
TEST(Catalogue, TakesStoredDescriptionsOnlyOfUnchangedFiles) {
  const RecordTrackInfo track = makeTrack(trackInfo("Recorded"), 0);
  EXPECT_EQ(scannedTakeNames(), std::set<std::string>{"Recorded"});
  ASSERT_TRUE(isNonDirectory(catalogueCachePath()));

  setCachedTakeName("Stored");
  EXPECT_EQ(scannedTakeNames(), std::set<std::string>{"Stored"}) << "the stored description is used";

  // Another program renames the take in the file, keeping its name and size.
  setCachedTakeName("Stored");
  {
    SqliteConnection db(track.fn, SqliteOpenMode::ReadWrite);
    Statement(db.handle(), "update track_info set take_name = ?;").bind(std::string("Edited")).execute();
  }
  EXPECT_EQ(scannedTakeNames(), std::set<std::string>{"Edited"});
  EXPECT_EQ(scannedTakeNames(), std::set<std::string>{"Edited"}) << "the fresh description is stored";

  writeFileBytes(catalogueCachePath(), std::string(4096, 'x'));
  LogCapture log;
  EXPECT_EQ(scannedTakeNames(), std::set<std::string>{"Edited"});
  EXPECT_NE(log.text().find("the catalogue cache " + catalogueCachePath() + " is not read"), std::string::npos)
      << log.text();
}

// A take recorded while the catalogue exists shows up at once; the views
// follow it.
TEST(Catalogue, RecordedTakeShowsUpWithoutRescan) {
  Future_<TrackList> cat = trackCatalogue();
  ASSERT_TRUE(tickUntil([] { return !trackCatalogueImpl()->enumerating(); }));
  auto takeFuture = makeValueFuture<UID>();
  Future_<TakeMap> takes = takesView(cat);
  Future_<TrackList> tracks = takeTracksView(takeFuture, "images", makeValueFuture<bool>(true), cat);
  RecordImpl recorder;
  auto name = makeValueFuture<std::string>("pano");
  recorder.addTrack("imagef", "images", name)->setOwner(&recorder);
  recorder.addTrack("imagef", "thumbs", makeValueFuture<std::string>("small"))->setOwner(&recorder);
  const UID take = recorder.start("Live");
  EXPECT_EQ(countTake(cat.value(), take), 2u);
  EXPECT_EQ(takes.value().count(take), 1u);
  takeFuture.set(take);
  ASSERT_EQ(tracks.value().size(), 1u);
  EXPECT_EQ(tracks.value()[0].track_type, "images");
  recorder.stop();
  ASSERT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
}

// Renaming a take of two tracks renames both files and their aux files; the
// entries follow. Deleting removes every entry, even when a file is gone.
TEST(Catalogue, RenameAndDeleteTake) {
  RecordTrackInfo a = trackInfo("Old name", "left");
  RecordTrackInfo b = trackInfo("Old name", "right");
  b.take_uid = a.take_uid;
  const RecordTrackInfo other = makeTrack(trackInfo("Other"));
  a = makeTrack(a);
  b = makeTrack(b);
  TrackListFutureImpl* cat = new TrackListFutureImpl(recordingsPath());
  Future_<TrackList> handle = Future_<TrackList>::adopt(cat);
  ASSERT_TRUE(tickUntil([&] { return !cat->enumerating(); }));
  ASSERT_EQ(cat->tracks().size(), 3u);

  int notices = 0;
  Future_<void> watch = functionFuture({handle}, [&] { ++notices; }, false);
  ASSERT_TRUE(cat->renameTake(a.take_uid, "New name"));
  EXPECT_EQ(notices, 1);
  for (const RecordTrackInfo& t : cat->tracks()) {
    if (t.take_uid != a.take_uid) continue;
    EXPECT_EQ(t.take_name, "New name");
    EXPECT_EQ(t.fn.find(recordingsPath() + "/New name-"), 0u) << t.fn;
    EXPECT_TRUE(isNonDirectory(t.fn));
    EXPECT_TRUE(isNonDirectory(auxPath(t.fn, 0)));
  }
  for (const RecordTrackInfo& old : {a, b}) {
    EXPECT_FALSE(isNonDirectory(old.fn));
    EXPECT_FALSE(isNonDirectory(auxPath(old.fn, 0)));
  }

  // One track's database vanished behind the catalogue's back.
  const std::string gone = cat->tracks()[1].take_uid == a.take_uid ? cat->tracks()[1].fn : cat->tracks()[2].fn;
  removeFile(gone);
  EXPECT_FALSE(cat->deleteTake(a.take_uid));
  EXPECT_EQ(notices, 2);
  ASSERT_EQ(cat->tracks().size(), 1u);
  EXPECT_EQ(cat->tracks()[0].take_uid, other.take_uid);
  for (const auto& e : std::filesystem::directory_iterator(recordingsPath()))
    EXPECT_NE(e.path().string().find("Other"), std::string::npos) << e.path();
}
