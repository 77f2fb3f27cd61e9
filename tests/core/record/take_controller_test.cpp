// The take controller that the program and lumaro-cli record both drive,
// on takes of the simulated camera: why a take stops (asked, the disk fills,
// the camera goes away), the free-space rule on both sides of 1 GB, the
// figures while it runs and once its last frame is on disk, and a take whose
// files cannot be made.
#include <gtest/gtest.h>

#include <atomic>

#include "core/camera/image_stream_future.h"
#include "core/device/device.h"
#include "core/device/open_device.h"
#include "core/record/async_file_io.h"
#include "core/record/record_impl.h"
#include "core/record/take_controller.h"
#include "core/record/track_file.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_access.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"

namespace {

constexpr std::int64_t kGigabyte = 1073741824;

// One simulated camera streaming into a recorder's images track, and a
// controller whose free space the test sets.
class TakeControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UsbAccess::instance().simulated().plug(kSerial));
    open_ = makeOpenDeviceFuture(makeValueFuture(std::string(kPath)));
    ASSERT_TRUE(tickUntil([&] { return open_.isReady() && open_.value(); })) << "open " << kPath;
    track_ = recorder_.addImagesTrack(makeImageStreamFuture(open_));
    controller_.setFreeSpaceQuery([this](const std::string&) { return free_.load(); });
    controller_.setStopHandler([this](const StoppedTake& s) { stops_.push_back(s.reason); });
  }
  void TearDown() override {
    controller_.stop();
    EXPECT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
    open_.clear();
    UsbAccess::instance().simulated().remove(kSerial);
  }
  bool recording() const { return controller_.recording().value(); }
  // Starts a take and waits for its figures to count `frames` stored.
  void recordFrames(const std::string& name, std::int64_t frames) {
    ASSERT_TRUE(controller_.start(recorder_, name, {}, source_));
    ASSERT_TRUE(tickUntil([&] { return controller_.stats().value().frames >= frames; }))
        << controller_.stats().value().frames;
  }
  const StoppedTake& stopped() const { return controller_.stopped().value(); }

  static constexpr const char* kSerial = "TAKE0002";  // even: monochrome
  static constexpr const char* kPath = "vexa5u3mt9v022:TAKE0002";
  // The camera the take records, as a screen names it.
  ValueFuture_<std::string> source_ = makeValueFuture<std::string>(std::string(kPath));
  Future_<DeviceRef> open_;
  RecordImpl recorder_;
  RecordTrackImpl* track_ = nullptr;
  TakeController controller_;
  std::atomic<std::int64_t> free_{std::int64_t(1) << 40};
  std::vector<TakeStop> stops_;
};

// What both front ends show while a take runs and once it is on disk: the
// stored, missing and dropped counts, final only when nothing is pending.
TEST_F(TakeControllerTest, FiguresWhileRunningAndFinalOnceOnDisk) {
  LogCapture err;
  recordFrames("Figures", 5);
  EXPECT_NE(err.text().find("started record: Figures\n"), std::string::npos) << err.text();
  EXPECT_EQ(controller_.recorder(), &recorder_);
  EXPECT_EQ(controller_.recordedSource().value(), kPath);
  EXPECT_EQ(controller_.freeSpace().value(), std::uint64_t(1) << 40);
  EXPECT_TRUE(controller_.stats().value().active);
  EXPECT_GT(controller_.elapsed().value(), 0);
  const std::string file = track_->ops()->info().fn;
  EXPECT_EQ(track_->ops()->info().take_uid, controller_.take().value());

  // Writes held back: the stopped take is finishing with frames pending.
  AsyncFileIO::instance().hold(true);
  const std::int64_t arrived = track_->arrived();
  ASSERT_TRUE(tickUntil([&] {
    return track_->arrived() > arrived + 1 && takeStatistics(controller_.take().value()).pending > 0;
  }));
  controller_.stop();
  EXPECT_FALSE(recording());
  EXPECT_FALSE(controller_.stats().value().active);
  EXPECT_EQ(controller_.recordedSource().value(), "");
  EXPECT_TRUE(controller_.finishing().value());
  EXPECT_FALSE(stopped().finished);
  EXPECT_GT(stopped().stats.pending, 0);
  EXPECT_EQ(stopped().reason, TakeStop::Requested);
  EXPECT_EQ(stopped().name, "Figures");
  EXPECT_EQ(stopped().source, kPath);
  AsyncFileIO::instance().hold(false);

  ASSERT_TRUE(tickUntil([&] { return !controller_.finishing().value(); }));
  ASSERT_TRUE(stopped().finished);
  EXPECT_EQ(stopped().stats.pending, 0);
  EXPECT_EQ(stopped().stats.drops, 0);
  ASSERT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  EXPECT_EQ(stopped().stats.frames, std::int64_t(trackIndices(file).size())) << "every stored frame is in the file";
  EXPECT_EQ(stops_, std::vector<TakeStop>{TakeStop::Requested});
  controller_.stop();
  EXPECT_EQ(stops_.size(), 1u) << "nothing runs: nothing stops";
}

// No take starts below 1 GB (a failed query counts as none); a running one
// stops on its own once the recordings directory falls below it, and keeps
// what it recorded.
TEST_F(TakeControllerTest, FreeSpaceOnBothSidesOfOneGigabyte) {
  for (const auto& c : {std::pair<std::int64_t, std::uint64_t>{kGigabyte - 1, kGigabyte - 1},
                        {-1, 0},
                        {kGigabyte, kGigabyte}}) {
    free_ = c.first;
    EXPECT_EQ(controller_.checkFreeSpace(), c.second) << c.first;
    EXPECT_EQ(controller_.freeSpace().value(), c.second) << c.first;
    EXPECT_EQ(TakeController::enoughSpace(c.second), c.second >= std::uint64_t(kGigabyte)) << c.first;
  }

  free_ = std::int64_t(1) << 40;
  recordFrames("Filling", 3);
  free_ = kGigabyte;  // exactly 1 GB is still enough
  ASSERT_TRUE(tickUntil([&] { return controller_.freeSpace().value() == std::uint64_t(kGigabyte); }));
  EXPECT_TRUE(recording());
  free_ = -1;  // a failed query keeps the last value
  tickFor(3 * TakeController::kFreeSpaceWatchMicros / 1000);
  EXPECT_TRUE(recording());
  EXPECT_EQ(controller_.freeSpace().value(), std::uint64_t(kGigabyte));

  free_ = kGigabyte - 1;
  ASSERT_TRUE(tickUntil([&] { return !recording(); }));
  EXPECT_EQ(stopped().reason, TakeStop::LowDiskSpace);
  EXPECT_EQ(stops_, std::vector<TakeStop>{TakeStop::LowDiskSpace});
  EXPECT_EQ(controller_.freeSpace().value(), std::uint64_t(kGigabyte - 1));
  ASSERT_TRUE(tickUntil([&] { return stopped().finished; }));
  EXPECT_GE(stopped().stats.frames, 3) << "what was recorded is kept";
}

// A take is one camera: when the source it records changes, it stops in
// the same step and names the camera it recorded.
TEST_F(TakeControllerTest, TheTakeStopsWhenItsCameraGoesAway) {
  recordFrames("One camera", 2);
  source_.set(std::string());
  EXPECT_FALSE(recording()) << "stopped in the same step";
  EXPECT_EQ(track_->ops(), nullptr);
  EXPECT_EQ(stopped().reason, TakeStop::SourceGone);
  EXPECT_EQ(stopped().source, kPath);
  EXPECT_EQ(stops_, std::vector<TakeStop>{TakeStop::SourceGone});
  source_.set(std::string(kPath));  // the camera is back

  // A new take follows the source again; the one before is finished first.
  recordFrames("Second", 1);
  EXPECT_TRUE(stopped().finished);
  EXPECT_EQ(stopped().name, "One camera");
  source_.set(std::string("vexa5u3mt9v022:OTHER0002"));
  EXPECT_FALSE(recording()) << "another camera in its place stops it too";
  EXPECT_EQ(stopped().reason, TakeStop::SourceGone);
}

// A take whose track file cannot be made is not started: nothing records,
// nothing says it started, and no stopped take is reported for it.
TEST_F(TakeControllerTest, ATakeWithoutFilesDoesNotStart) {
  LogCapture err;
  EXPECT_FALSE(controller_.start(recorder_, "Nowhere", {{"imagef", "nonesuch"}}, source_));
  EXPECT_FALSE(recording());
  EXPECT_FALSE(controller_.finishing().value());
  EXPECT_EQ(controller_.recordedSource().value(), "");
  EXPECT_EQ(controller_.recorder(), nullptr);
  EXPECT_EQ(stopped(), StoppedTake());
  EXPECT_TRUE(stops_.empty());
  EXPECT_EQ(err.text().find("started record"), std::string::npos) << err.text();
  recordFrames("Somewhere", 1);
  EXPECT_FALSE(controller_.start(recorder_, "Twice", {}, source_)) << "one take at a time";
  EXPECT_EQ(controller_.takeName(), "Somewhere");
}

}  // namespace
