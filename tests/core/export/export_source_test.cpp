// RecordExportSource with record operations whose reads the test completes
// by hand, in any order, and an exporter that logs what it is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "core/async/value_future.h"
#include "core/export/record_export_factory.h"
#include "core/export/record_export_source.h"
#include "tests/core/export/export_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

namespace {

// The reads the source started, by index, each a future the test sets.
struct Reads {
  // Indices in the order readAsync was called for them.
  std::vector<std::int64_t> order;
  // One future per started read, keyed by index; the test completes each one with set().
  std::map<std::int64_t, ValueFuture_<ImageFrame>> pending;
  // Counts the reads started but not yet completed by the test, that is, those still in flight.
  int outstanding() const {
    int n = 0;
    for (const auto& r : pending) n += r.second.isReady() ? 0 : 1;
    return n;
  }
};

// A RecordOps that lists fixed indices and starts reads for the test to finish; seeking, stepping
// and range queries do nothing, and open accepts any track.
class ScriptedOps : public RecordOps {
 public:
  ScriptedOps(std::vector<std::int64_t> indices, std::shared_ptr<Reads> reads)
      : RecordOps(kRawFormat), indices_(std::move(indices)), reads_(std::move(reads)) {}
  bool open(const RecordTrackInfo& info, bool) override {
    info_ = info;
    return true;
  }
  const RecordTrackInfo& info() const override { return info_; }
  void seek(std::int64_t) override {}
  void step(std::int64_t) override {}
  FutureHandle frameFuture() const override { return FutureHandle(); }
  std::int64_t nextIndex() const override { return -1; }
  bool indexRange(std::int64_t&, std::int64_t&) override { return false; }
  void listIndices(std::vector<std::int64_t>& out) override { out = indices_; }
  // Each read returns a fresh unfinished future, logged in call order and stored under its index;
  // a repeated index would replace the stored future.
  FutureHandle readAsync(std::int64_t index) override {
    auto f = makeValueFuture<ImageFrame>();
    reads_->order.push_back(index);
    reads_->pending[index] = f;
    return f;
  }

 private:
  RecordTrackInfo info_;
  std::vector<std::int64_t> indices_;
  std::shared_ptr<Reads> reads_;
};

struct Exported {
  int region;
  std::int32_t index;
  int width, height;
  std::uint8_t firstPixel;
};
class LoggingExport;
// State shared by the test and every LoggingExport, because the factory, not the test, constructs
// the exporters; busy and idle are switches the test flips to steer the source.
struct ExportLog {
  std::vector<int> made;  // region of each exporter made
  LoggingExport* last = nullptr;
  std::vector<Exported> frames;
  bool busy = false;
  bool idle = true;
};
// A function-local static, reset by the fixture's SetUp before each test.
ExportLog& exportLog() {
  static ExportLog log;
  return log;
}

class LoggingExport : public RecordExportBase {
 public:
  // The region comes from the "index" parameter and is -1 when that is absent; each construction
  // is logged so tests can count exporters per region.
  LoggingExport(const std::string&, RecordExportSource&, const RecordExportParams& params)
      : region_(params.count("index") ? params.at("index") : -1) {
    exportLog().made.push_back(region_);
    exportLog().last = this;
  }
  // As an exporter does when a file went out between two steps.
  void makeRoom() { roomMade(); }
  bool busy() const override { return exportLog().busy; }
  // Records the first byte of plane 0, which tells which rectangle a region copy came from: with
  // pixel x + 10 y, a region at (10, 5) starts with 60.
  void exportFrame(const RecordTrackInfo&, const std::string&, const UID&, std::int64_t, std::int32_t index,
                   const Image& image) override {
    Image img = image;
    exportLog().frames.push_back({region_, index, img.width(), img.height(), img.plane(0)[0]});
  }
  bool idle() const override { return exportLog().idle; }

 private:
  int region_;
};
// Registering under "TESTLOG" lets a source built with that format name get this exporter.
const RecordExportFactory_<LoggingExport> loggingFactory("TESTLOG");

// A frame whose pixel (x, y) is x + 10 y (mod 256), with regions.
ImageFrame frameAt(std::int64_t index, const ImageRegions& regions = {}) {
  // GRAY8 at 40 x 30; the uint8_t cast wraps the sum, so (30, 20) gives 230 and (29, 29) gives 319
  // - 256 = 63.
  ImageFrame f;
  f.index = std::int32_t(index);
  f.timestamp = index;
  f.image = Image::create(GRAY8, 40, 30, regions);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) f.image.plane(0)[y * f.image.stride(0) + x] = std::uint8_t(x + 10 * y);
  return f;
}

// The data type "imagef" is one the source reads; a later test changes it to "video" to make a
// track the source refuses.
RecordTrackInfo imageTrack() {
  RecordTrackInfo t;
  t.take_uid = UID::fromText("take");
  t.take_name = "Take";
  t.data_type = "imagef";
  t.track_type = "images";
  t.track_name = "pano";
  return t;
}

class ExportSourceTest : public ::testing::Test {
 protected:
  // The log is global, so without this reset the exporters and frames from an earlier test would
  // leak into this one.
  void SetUp() override { exportLog() = ExportLog(); }
  // The ScriptedOps shares reads with the fixture, so the test sees every read the source starts;
  // each source gets its own target under out.
  std::unique_ptr<RecordExportSource> source(std::vector<std::int64_t> indices, const std::string& format = "TESTLOG") {
    return std::make_unique<RecordExportSource>(imageTrack(), std::make_unique<ScriptedOps>(indices, reads),
                                                format, std::make_shared<RecordExportTarget>(testHome() + "/out"));
  }
  std::vector<std::int32_t> exportedIndices() const {
    std::vector<std::int32_t> out;
    for (const Exported& e : exportLog().frames) out.push_back(e.index);
    return out;
  }
  std::shared_ptr<Reads> reads = std::make_shared<Reads>();
};

}  // namespace

// Reads start in ascending index order whatever the listing order, and frames are handed on in
// that order too. With 40, 20 and 50 done but 10 not, nothing goes; once 10 arrives, 10 and 20 go,
// and 30 holds back 40 and 50. Even with every frame handed on, advance returns false while the
// exporter is not idle.
TEST_F(ExportSourceTest, HandsFramesOnInAscendingIndexWhateverOrderReadsFinishIn) {
  auto s = source({50, 10, 30, 20, 40});
  EXPECT_EQ(s->frameCount().value(), 5);
  EXPECT_EQ(s->framesDone().value(), 0);
  EXPECT_FALSE(s->advance());
  EXPECT_EQ(reads->order, (std::vector<std::int64_t>{10, 20, 30, 40, 50}));

  for (std::int64_t i : {40, 20, 50}) reads->pending[i].set(frameAt(i));
  EXPECT_FALSE(s->advance());
  EXPECT_TRUE(exportedIndices().empty()) << "frame 10 is not read yet";
  reads->pending[10].set(frameAt(10));
  EXPECT_FALSE(s->advance());
  EXPECT_EQ(exportedIndices(), (std::vector<std::int32_t>{10, 20}));
  EXPECT_EQ(s->framesDone().value(), 2);
  reads->pending[30].set(frameAt(30));
  exportLog().idle = false;
  EXPECT_FALSE(s->advance()) << "finished only once its exporters are idle";
  EXPECT_EQ(exportedIndices(), (std::vector<std::int32_t>{10, 20, 30, 40, 50}));
  exportLog().idle = true;
  EXPECT_TRUE(s->advance());
  EXPECT_EQ(s->framesDone().value(), 5);
  EXPECT_EQ(exportLog().made, std::vector<int>{-1});  // one exporter, no region parameter
}

// Of 50 indices, kMaxReadsInFlight reads start at once. Exporting five frames frees five slots, so
// 25 reads have started in all; while the exporter is busy, neither frames nor new reads go out.
TEST_F(ExportSourceTest, AtMostTwentyReadsInFlightAndNoFeedingWhileTheExporterIsBusy) {
  std::vector<std::int64_t> indices;
  for (int i = 1; i <= 50; ++i) indices.push_back(i);
  auto s = source(indices);
  s->advance();
  EXPECT_EQ(reads->outstanding(), RecordExportSource::kMaxReadsInFlight);
  for (int i = 1; i <= 5; ++i) reads->pending[i].set(frameAt(i));
  s->advance();
  EXPECT_EQ(exportedIndices().size(), 5u);
  EXPECT_EQ(s->readsInFlight(), RecordExportSource::kMaxReadsInFlight);
  EXPECT_EQ(reads->order.size(), 25u);

  exportLog().busy = true;
  for (int i = 6; i <= 10; ++i) reads->pending[i].set(frameAt(i));
  s->advance();
  EXPECT_EQ(exportedIndices().size(), 5u);
  EXPECT_EQ(reads->order.size(), 25u) << "reads wait for the busy exporter too";
  exportLog().busy = false;
  s->advance();
  EXPECT_EQ(exportedIndices().size(), 10u);
}

// Room an exporter makes between two steps is filled at once.
TEST_F(ExportSourceTest, RoomInTheExporterIsFilledWithoutWaitingForTheNextStep) {
  // makeRoom calls roomMade, which makes the source feed waiting frames at once, without an
  // advance; while the exporter is busy it still holds them back.
  auto s = source({1, 2, 3});
  s->advance();
  reads->pending[1].set(frameAt(1));
  s->advance();
  ASSERT_NE(exportLog().last, nullptr);
  exportLog().busy = true;
  reads->pending[2].set(frameAt(2));
  reads->pending[3].set(frameAt(3));
  exportLog().last->makeRoom();
  EXPECT_EQ(exportedIndices(), std::vector<std::int32_t>{1}) << "still busy";
  exportLog().busy = false;
  exportLog().last->makeRoom();
  EXPECT_EQ(exportedIndices(), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(s->framesDone().value(), 3);
}

// One exporter per region, made with the region number; each gets a copy of
// its rectangle. A rectangle outside the picture is reported and skipped.
TEST_F(ExportSourceTest, RegionsAreExportedAsSeparateImages) {
  // On the 40 x 30 image the third rectangle runs from x 35 to 45, past the width, so it is logged
  // as region 2 and skipped, leaving exporters for 0, 1 and 3. The fourth rectangle starts at (30,
  // 20), so its first pixel is 230.
  auto s = source({1});
  s->advance();
  LogCapture log;
  reads->pending[1].set(frameAt(1, {{0, 0, 10, 30}, {10, 5, 20, 10}, {35, 0, 10, 10}, {30, 20, 10, 10}}));
  s->advance();
  EXPECT_EQ(exportLog().made, (std::vector<int>{0, 1, 3}));
  ASSERT_EQ(exportLog().frames.size(), 3u);
  const Exported& second = exportLog().frames[1];
  EXPECT_EQ(second.region, 1);
  EXPECT_EQ(second.width, 20);
  EXPECT_EQ(second.height, 10);
  EXPECT_EQ(second.firstPixel, 10 + 10 * 5);
  EXPECT_EQ(exportLog().frames[2].firstPixel, std::uint8_t(30 + 10 * 20));
  EXPECT_NE(log.text().find("region 2 of frame 1 lies outside its image"), std::string::npos);
}

// Five regions with the real PNG exporter: five files per frame, one in each
// region-numbered directory.
TEST_F(ExportSourceTest, FiveRegionsGiveFiveFilesPerFrame) {
  // Five 8-wide strips tile the 40-wide image, so region 3 starts at x 24 and its first pixel in
  // row 0 is 24.
  ImageRegions five;
  for (int i = 0; i < 5; ++i) five.push_back({8 * i, 0, 8, 30});
  {
    auto s = source({7, 8}, "PNG");
    s->advance();
    reads->pending[7].set(frameAt(7, five));
    reads->pending[8].set(frameAt(8, five));
    // The real PNG exporter works through the target, so advance is repeated until it reports the
    // frames done.
    ASSERT_TRUE(tickUntil([&] { return s->advance(); }));
  }  // the target goes with the source: its writes are done after this
  const std::string take = "Take-" + UID::fromText("take").toString() + "/";
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i)
    for (const char* f : {"/7.png", "/8.png"}) expected.push_back(take + "images-pano-" + std::to_string(i) + f);
  EXPECT_EQ(filesBelow(testHome() + "/out"), expected);
  cv::Mat m = cv::imread(testHome() + "/out/" + take + "images-pano-3/8.png", cv::IMREAD_UNCHANGED);
  EXPECT_EQ(m.cols, 8);
  EXPECT_EQ(m.rows, 30);
  EXPECT_EQ(m.at<std::uint8_t>(0, 0), 24);
}

// These sources are built without ops and open the track themselves; a video track or a missing
// file leaves zero frames and an advance that finishes at once.
TEST_F(ExportSourceTest, TracksItCannotReadContributeNothing) {
  LogCapture log;
  auto target = std::make_shared<RecordExportTarget>(testHome() + "/out");
  RecordTrackInfo video = imageTrack();
  video.data_type = "video";
  RecordExportSource a(video, "PNG", target);
  EXPECT_EQ(a.frameCount().value(), 0);
  EXPECT_TRUE(a.advance());
  RecordTrackInfo missing = imageTrack();
  missing.fn = testHome() + "/no/such/dir/x.rec";
  RecordExportSource b(missing, "PNG", target);
  EXPECT_EQ(b.frameCount().value(), 0);
  EXPECT_TRUE(b.advance());
  EXPECT_NE(log.text().find("invalid data type video\n"), std::string::npos);
  EXPECT_NE(log.text().find("failed to open " + missing.fn + "\n"), std::string::npos);
}

namespace {

// A read of a large frame that the test never completes: its frame (image
// made, pixels not yet there) is in place from the start, as a real read's is.
class PendingBigRead : public FutureImpl {
 public:
  // The image is allocated at construction and value() exposes it, so the source can count the
  // frame's bytes even though the read never completes.
  explicit PendingBigRead(std::int32_t side) { frame_.image = Image::create(GRAY8, side, side); }
  void* value() override { return &frame_; }

 private:
  ImageFrame frame_;
};

class BigFrameOps : public ScriptedOps {
 public:
  // Twenty indices, all zero, of which only the count matters. The reads pointer is kept here as
  // well because ScriptedOps holds its own copy privately.
  BigFrameOps(std::int32_t side, std::shared_ptr<Reads> reads) : ScriptedOps(std::vector<std::int64_t>(20), reads),
                                                                  side_(side), started_(std::move(reads)) {}
  // Starts a read that never finishes and logs only its index.
  FutureHandle readAsync(std::int64_t index) override {
    started_->order.push_back(index);
    return FutureHandle::adopt(new PendingBigRead(side_));
  }

 private:
  std::int32_t side_;
  std::shared_ptr<Reads> started_;
};

}  // namespace

// Frames may be large (a damaged take claims up to 256 MB each): the bytes
// in flight are bounded as well as the count, and one read may always run.
TEST_F(ExportSourceTest, BytesInFlightAreBounded) {
  for (const std::int32_t side : {4096, 16384}) {  // 16 MB and 256 MB frames
    SCOPED_TRACE(side);
    auto started = std::make_shared<Reads>();
    RecordExportSource s(imageTrack(), std::make_unique<BigFrameOps>(side, started), "TESTLOG",
                         std::make_shared<RecordExportTarget>(testHome() + "/out"));
    s.advance();
    // GRAY8 takes one byte per pixel, so a frame is side squared bytes.
    const std::int64_t frame = std::int64_t(side) * side;
    // Reads start until the byte budget is used, but at least one starts even when a single frame
    // alone exceeds the budget.
    const std::int64_t expected = std::max<std::int64_t>(1, RecordExportSource::kMaxBytesInFlight / frame);
    EXPECT_EQ(std::int64_t(started->order.size()), expected);
    EXPECT_EQ(s.bytesInFlight(), expected * frame);
  }
}
