// Export runs over real track files: totals and progress, status texts,
// tracks that cannot be read, an empty run, a run dropped half way, frames
// without pixels, a copied track file and an output directory that cannot
// be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "core/record/record_ops.h"
#include "core/record/track_file.h"
#include "core/record/track_paths.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

namespace {

// A real image track of `frames` small frames; its description (fn set).
RecordTrackInfo recordTrack(const UID& take, const std::string& name, int frames) {
  RecordTrackInfo info = trackInfo("Three tracks", name);
  info.take_uid = take;
  std::unique_ptr<RecordOps> ops = RecordOpsFactory::lookup(kRawFormat, "imagef");
  EXPECT_TRUE(ops->open(info, true));
  for (int i = 0; i < frames; ++i) ops->write(std::int64_t(i) * 1000 + 1, patternFrame(32, 8, std::int64_t(i) * 1000 + 1, i));
  info = ops->info();
  ops.reset();
  EXPECT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  return info;
}

}  // namespace

TEST(ExportDriver, ThreeTracksOfHundredNoneAndFiftyFrames) {
  const UID take = UID::create();
  const std::vector<RecordTrackInfo> tracks = {recordTrack(take, "a", 100), recordTrack(take, "b", 0),
                                               recordTrack(take, "c", 50)};
  const std::string out = testHome() + "/out";
  const ExportRun run = exportTracks(tracks, "PNG", out);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.total, 150);
  EXPECT_EQ(run.progress, 150);
  EXPECT_EQ(run.filesWritten, 150);
  // Counted from the last track to the first, then exported in that order.
  EXPECT_EQ(run.statuses, (std::vector<std::string>{"Scanning " + tracks[2].fn, "Scanning " + tracks[1].fn,
                                                    "Scanning " + tracks[0].fn, "Exporting " + tracks[2].fn,
                                                    "Exporting " + tracks[1].fn, "Exporting " + tracks[0].fn}));
  const std::string dir = out + "/Three_tracks-" + take.toString() + "/images-";
  EXPECT_EQ(filesBelow(dir + "a").size(), 100u);
  EXPECT_FALSE(std::filesystem::exists(dir + "b"));
  EXPECT_EQ(filesBelow(dir + "c").size(), 50u);
  // Files are named by the frame's index; pixels come back as recorded.
  cv::Mat m = cv::imread(dir + "c/49.png", cv::IMREAD_UNCHANGED);
  ASSERT_FALSE(m.empty());
  ImageFrame f;
  f.image = Image::wrap(GRAY8, m.cols, m.rows, int(m.step[0]), m.data, false);
  EXPECT_TRUE(hasPattern(f, 49));
}

TEST(ExportDriver, UnreadableTracksAreReportedAndTheRunGoesOn) {
  const UID take = UID::create();
  RecordTrackInfo video = trackInfo("Mixed", "v", "video");
  RecordTrackInfo missing = trackInfo("Mixed", "m");
  missing.fn = testHome() + "/gone/m.rec";
  LogCapture log;
  const ExportRun run = exportTracks({recordTrack(take, "good", 3), video, missing}, "JPG", testHome() + "/out");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.total, 3);
  EXPECT_EQ(run.progress, 3);
  EXPECT_EQ(run.filesWritten, 3);
  EXPECT_NE(log.text().find("invalid data type video\n"), std::string::npos);
  EXPECT_NE(log.text().find("failed to open " + missing.fn + "\n"), std::string::npos);
}

TEST(ExportDriver, ARunWithoutTracksFinishesAtZero) {
  const ExportRun run = exportTracks({}, "PNG", testHome() + "/out");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.total, 0);
  EXPECT_EQ(run.progress, 0);
}

// Dropping the driver half way cancels the rest; every file that exists is
// whole.
TEST(ExportDriver, DroppingTheDriverStopsTheRun) {
  const RecordTrackInfo track = recordTrack(UID::create(), "long", 200);
  const std::string out = testHome() + "/out";
  auto target = std::make_shared<RecordExportTarget>(out);
  {
    RecordExportDriver driver({track}, "PNG", target);
    ASSERT_TRUE(tickUntil([&] { return driver.progress().isReady() && driver.progress().value() >= 30; }));
    EXPECT_FALSE(driver.finished().value());
  }
  target.reset();
  const std::vector<std::string> files = filesBelow(out);
  EXPECT_LT(files.size(), 200u);
  for (const std::string& f : files) EXPECT_FALSE(cv::imread(out + "/" + f, cv::IMREAD_UNCHANGED).empty()) << f;
}

// Frames whose pixels are not on disk make no file (nothing undefined is
// encoded); the run counts them and names them by frame ranges.
TEST(ExportDriver, FramesWithoutPixelsAreCountedAndMakeNoFile) {
  const RecordTrackInfo track = recordTrack(UID::create(), "cut", 10);  // indices 0..9
  const std::int64_t block = 16384;  // each 32 x 8 frame takes one block
  ASSERT_EQ(::truncate(auxPath(track.fn, 0).c_str(), 512 + 4 * block), 0);
  sqliteCli(track.fn, "update data set aux_offset = -1 where frame_index = 1001;");  // frame 1
  const std::string out = testHome() + "/out";
  const ExportRun run = exportTracks({track}, "PNG", out);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.total, 10);
  EXPECT_EQ(run.progress, 10);
  EXPECT_EQ(run.missing, 7);
  EXPECT_EQ(run.missingRanges, std::vector<std::string>{"1, 4-9"});
  EXPECT_EQ(run.filesWritten, 3);
  const std::vector<std::string> files = filesBelow(out);
  ASSERT_EQ(files.size(), 3u);
  for (const char* name : {"/0.png", "/2.png", "/3.png"})
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const std::string& f) {
      return f.size() > 6 && f.compare(f.size() - std::strlen(name), std::string::npos, name) == 0;
    })) << name;
}

// A copy of a track file beside its original is the same track: exported
// once, from the original, and said to be left out.
TEST(ExportDriver, ACopiedTrackFileIsExportedOnce) {
  const RecordTrackInfo track = recordTrack(UID::create(), "copied", 5);
  RecordTrackInfo copy = track;
  copy.fn = track.fn.substr(0, track.fn.size() - 4) + " (copy).rec";
  std::filesystem::copy_file(track.fn, copy.fn);
  const std::string out = testHome() + "/out";
  const ExportRun run = exportTracks({copy, track}, "PNG", out);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.total, 5);
  EXPECT_EQ(run.missing, 0);
  EXPECT_EQ(run.filesWritten, 5);
  EXPECT_EQ(run.duplicates, std::vector<std::string>{copy.fn});
}

// The output directory is tried before any frame is read.
TEST(ExportDriver, AnOutputDirectoryThatCannotBeWrittenStopsTheRunAtOnce) {
  const RecordTrackInfo track = recordTrack(UID::create(), "nowhere", 3);
  std::ofstream(testHome() + "/a file") << "x";
  const ExportRun run = exportTracks({track}, "PNG", testHome() + "/a file/out");
  ASSERT_TRUE(run.finished);
  EXPECT_NE(run.error.find("cannot write to " + testHome() + "/a file/out: "), std::string::npos) << run.error;
  EXPECT_EQ(run.total, -1);  // never scanned
  EXPECT_EQ(run.filesWritten, 0);
}


// Memory is bounded in bytes as well as in frames: with room for a few
// frames on their way (read, encoding, file waiting for the disk) the run
// never holds more, uses that room, and writes every file.
TEST(ExportDriver, MemoryStaysWithinTheBudgetWhateverTheFrameSize) {
  std::vector<ImageFrame> frames;
  constexpr int kSide = 1024;
  for (int i = 1; i <= 16; ++i) frames.push_back(patternFrame(kSide, kSide, std::int64_t(i) * 1000, i));
  const RecordTrackInfo track = writeTrack("Large frames", frames);
  frames.clear();
  const std::int64_t frame = std::int64_t(kSide) * kSide;
  for (const std::string format : {"PNG", "JPG"}) {
    SCOPED_TRACE(format);
    auto target = std::make_shared<RecordExportTarget>(testHome() + "/out-" + format);
    target->setMemoryBudget(12 * frame);
    auto driver = std::make_unique<RecordExportDriver>(std::vector<RecordTrackInfo>{track}, format, target);
    std::int64_t peak = 0;
    ASSERT_TRUE(tickUntil([&] {
      if (RecordExportSource* s = driver->activeSource())
        peak = std::max({peak, s->bytesHeld(), s->peakBytesHeld()});
      return driver->finished().value();
    }));
    driver.reset();
    ASSERT_TRUE(tickUntil([&] { return target->pendingWrites() == 0; }));
    EXPECT_EQ(target->filesWritten(), 16);
    EXPECT_LE(peak, 12 * frame);
    EXPECT_GE(peak, 6 * frame) << "several frames at a time";
  }
}
