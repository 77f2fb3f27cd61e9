// Export runs over real track files: totals and progress, status texts,
// tracks that cannot be read, an empty run, and a run dropped half way.
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "core/record/record_ops.h"
#include "core/record/track_file.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/cerr_capture.h"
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
  CerrCapture err;
  const ExportRun run = exportTracks({recordTrack(take, "good", 3), video, missing}, "JPG", testHome() + "/out");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.total, 3);
  EXPECT_EQ(run.progress, 3);
  EXPECT_EQ(run.filesWritten, 3);
  EXPECT_NE(err.text().find("invalid data type video\n"), std::string::npos);
  EXPECT_NE(err.text().find("failed to open " + missing.fn + "\n"), std::string::npos);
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
