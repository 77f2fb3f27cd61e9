// The camera's stitched stream end to end: simulated scene, USB layer, FX3
// frame assembly, camera model, blending stage.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/async/context.h"
#include "core/async/function_future.h"
#include "core/pano/blending_stage.h"
#include "core/camera/image_stream_future.h"
#include "core/camera/image_stream_vexa5u3mt9v022.h"
#include "core/device/eeprom.h"
#include "core/device/image_sensor_controls.h"
#include "core/device/image_stream.h"
#include "core/device/pano_calib.h"
#include "core/fx3/fx3_scan.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_access.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/support/pump.h"

using namespace DeviceInterfaces;

namespace {

TEST(ColourFlag, ComesFromTheLastCharacterOfTheSerial) {
  struct Case {
    const char* name;
    bool colour;
  };
  for (const Case& c : {Case{"vexa5u3mt9v022:SIM0007", true}, Case{"vexa5u3mt9v022:SIM0008", false},
                        Case{"vexa5u3mt9v022:SIM000A", false}, Case{"vexa5u3mt9v022:1", true},
                        Case{"vexa5u3mt9v022:", false}, Case{"no-colon-1", false}}) {
    EXPECT_EQ(colourFromDeviceName(c.name), c.colour) << c.name;
  }
}

// A calibration as the stitch applies it.
struct Calibration {
  int overlap[4];
  int offset[4];
};

struct Measurement {
  bool sizeMatches = false;
  long outsideMismatches = 0;  // pixels outside the overlaps that differ from the scene
  long seamPixels = 0;
  double seamMeanError = 0;  // mean |stitched - scene| inside the overlaps
  int seamMaxError = 0;
};

// Compares a stitched frame with the scene. Each panorama pixel is traced
// back, through the placement that `cal` gives, to the sensor picture it
// was copied from (in an overlap: the left-hand picture, which the fade
// starts from) and from there to the scene.
Measurement measure(ImageFrame frame, const SimPanorama& scene, const SimGeometry& g, const Calibration& cal) {
  constexpr int kW = 752, kH = 480;
  int p[5] = {0};
  for (int i = 0; i < 4; ++i) p[i + 1] = p[i] + kW - cal.overlap[i];
  const int d[5] = {cal.offset[0], cal.offset[1], cal.offset[2], cal.offset[3], 0};
  const int top = std::max(0, *std::max_element(d, d + 5));
  const int bottom = std::min(kH, kH + *std::min_element(d, d + 5));
  Measurement m;
  Image image = frame.image;
  m.sizeMatches = image.width() == p[4] + kW && image.height() == bottom - top;
  if (!m.sizeMatches) return m;
  const std::uint8_t* out = image.plane(0);
  const int stride = image.stride(0);
  long seamSum = 0;
  for (int r = 0; r < image.height(); ++r) {
    for (int c = 0; c < image.width(); ++c) {
      int k = 4;
      while (p[k] > c) --k;
      bool seam = k > 0 && c < p[k - 1] + kW;
      if (seam) --k;
      const SimRect view = g.view(k);
      const int sceneRow = view.y + r + top - d[k];
      const int sceneCol = view.x + c - p[k];
      const int truth = scene.pixels[std::size_t(sceneRow) * scene.width + sceneCol];
      const int diff = std::abs(int(out[std::size_t(r) * stride + c]) - truth);
      if (seam) {
        ++m.seamPixels;
        seamSum += diff;
        m.seamMaxError = std::max(m.seamMaxError, diff);
      } else if (diff != 0) {
        ++m.outsideMismatches;
      }
    }
  }
  m.seamMeanError = m.seamPixels ? double(seamSum) / double(m.seamPixels) : 0.0;
  return m;
}

class StreamTest : public CameraTest {
 protected:
  // A camera looking at a still scene with the sensors at the exposure and
  // gain that show it as it is.
  DeviceImpl* openNeutralCamera(char lastDigit) {
    plugCamera(lastDigit)->faults().freezeScene = true;
    if (!openCamera() || !waitReady()) return nullptr;
    auto controls = iface<ImageSensorControlsImpl>();
    controls->setExposureAuto(false);
    controls->setGainAuto(false);
    EXPECT_TRUE(waitSensorRegister(0xAF, 0));
    controls->setExposure(480);
    controls->setGain(16);
    EXPECT_TRUE(waitSensorRegister(0x0B, 480));
    EXPECT_TRUE(waitSensorRegister(0x35, 16));
    return device();
  }

  Calibration trueCalibration() const {
    const SimGeometry& g = camera_->geometry();
    Calibration c{};
    for (int s = 0; s < 4; ++s) {
      c.overlap[s] = g.overlap[s];
      c.offset[s] = g.offset[s];
    }
    return c;
  }

  void applyCalibration(const Calibration& c) {
    auto calib = iface<PanoCalibImpl>();
    for (int s = 0; s < 4; ++s) {
      calib->setValue(s, 0, c.overlap[s]);
      calib->setValue(s, 1, c.offset[s]);
    }
  }

  // Stitches with the true calibration, with odd values on a colour
  // camera and with calibrations off by 4 pixels.
  void checkStitch(char digit);

  // Pumps until a stitched frame measured against `expected` satisfies `good`.
  Measurement stitchUntil(const Future_<ImageFrame>& stream, const Calibration& expected,
                          bool (*good)(const Measurement&)) {
    const SimPanorama scene = camera_->panorama(0);
    Measurement m;
    int lastIndex = -1;
    tickUntil([&] {
      if (!stream.isReady() || stream.value().index == lastIndex) return false;
      lastIndex = stream.value().index;
      m = measure(stream.value(), scene, camera_->geometry(), expected);
      return good(m);
    });
    return m;
  }
};

bool exact(const Measurement& m) { return m.sizeMatches && m.outsideMismatches == 0; }
bool sized(const Measurement& m) { return m.sizeMatches; }

TEST_F(StreamTest, StitchedPanoramaRestoresTheScene) {
  for (char digit : {'2', '7'}) {
    SCOPED_TRACE(digit == '7' ? "colour" : "grey");
    checkStitch(digit);
    TearDown();
  }
}

void StreamTest::checkStitch(char digit) {
  {
    ASSERT_TRUE(openNeutralCamera(digit));
    auto stream = iface<ImageStreamImpl>()->stream();
    const Calibration truth = trueCalibration();

    Measurement m = stitchUntil(stream, truth, exact);
    EXPECT_TRUE(m.sizeMatches);
    EXPECT_EQ(m.outsideMismatches, 0);
    EXPECT_LE(m.seamMaxError, 1) << "beyond the cross-fade's rounding";
    const ImageFrame f = stream.value();
    EXPECT_EQ(f.image.width(), 3360);
    EXPECT_EQ(f.image.height(), camera_->geometry().stitched().height);
    EXPECT_EQ(f.source, path());
    EXPECT_EQ(f.timestamp, std::int64_t(std::uint64_t(f.index) * 1000000000u / 60u));
    RecordProperty(digit == '7' ? "seam_error_colour" : "seam_error_grey", std::to_string(m.seamMeanError));
    std::cout << "seam error, true calibration: " << m.seamMeanError << " (max " << m.seamMaxError << ", "
              << m.seamPixels << " pixels)" << std::endl;

    if (digit == '7') {
      // The colour flag rounds odd values down to even ones: the stitch
      // stays exact.
      Calibration odd = truth;
      for (int s = 0; s < 4; ++s) {
        odd.overlap[s] += 1;
        odd.offset[s] += 1;
      }
      applyCalibration(odd);
      tickFor(200);
      m = stitchUntil(stream, truth, exact);
      EXPECT_TRUE(exact(m)) << "odd calibration on a colour camera";
      applyCalibration(truth);
    }

    for (int axis = 0; axis < 2; ++axis) {
      Calibration off = truth;
      for (int s = 0; s < 4; ++s) (axis == 0 ? off.overlap[s] : off.offset[s]) += 4;
      applyCalibration(off);
      Measurement offBy4 = stitchUntil(stream, off, sized);
      EXPECT_TRUE(offBy4.sizeMatches);
      EXPECT_GT(offBy4.seamMaxError, 1);
      EXPECT_GT(offBy4.seamMeanError, m.seamMeanError);
      std::cout << "seam error, calibration " << (axis == 0 ? "x" : "y") << " off by 4: "
                << offBy4.seamMeanError << " (max " << offBy4.seamMaxError << ")" << std::endl;
    }
  }
}

// How long a thread of this process, found by name, has waited for a
// processor (the kernel's scheduler statistics); -1 when unknown.
double runQueueSeconds(const std::string& threadName) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != threadName) continue;
    double onCpu = 0, waited = -1e9;
    std::ifstream(task.path() / "schedstat") >> onCpu >> waited;
    return waited >= 0 ? waited * 1e-9 : -1;
  }
  return -1;
}

// When the panorama is as large as the raw picture (blending switched off,
// or a camera whose EEPROM holds an all-zero calibration) the stitch is a
// plain copy into a picture of the camera frame's size; the worker keeps up
// and every frame of ten seconds arrives.
//
// On a busy machine frames can still be lost without any fault of the
// stitch: a main thread held off for three frame periods hands the worker
// four or more frames at once, and its input list keeps three; a worker
// held off for as long loses them too. The test tells these apart and
// skips rather than blame the stitch for the machine's load.
TEST_F(StreamTest, EveryFrameIsStitchedWhenThePanoramaHasTheRawSize) {
  constexpr double kFramePeriod = 1.0 / 60;
  std::string tooBusy;
  for (bool zeroCalibration : {false, true}) {
    const char* name = zeroCalibration ? "all-zero calibration" : "blending off";
    SCOPED_TRACE(name);
    plugCamera('2');
    if (zeroCalibration) camera_->setEeprom(16, recordBytes(0, std::vector<std::int32_t>(24, 0)));
    ASSERT_TRUE(openCamera() && waitReady());
    auto images = std::dynamic_pointer_cast<ImageStream_vexa5u3mt9v022>(iface<ImageStreamImpl>());
    ASSERT_TRUE(images);
    Future_<ImageFrame> stream = images->stream(makeValueFuture(zeroCalibration));
    int frames = 0, gaps = 0, lastIndex = -1, width = 0, height = 0;
    FutureHandle counter = functionFuture({stream}, [&] {
      const ImageFrame& f = stream.value();
      if (lastIndex >= 0 && f.index != lastIndex + 1) gaps += f.index - lastIndex - 1;
      lastIndex = f.index;
      width = f.image.width();
      height = f.image.height();
      ++frames;
    }, false);
    ASSERT_TRUE(tickUntil([&] { return frames > 0; }, 8000));

    using Clock = std::chrono::steady_clock;
    const double waitedBefore = runQueueSeconds(kBlendingThreadName);
    const auto end = Clock::now() + std::chrono::seconds(10);
    auto lastTick = Clock::now();
    double longestTick = 0;
    tickUntil([&] {
      const auto now = Clock::now();
      longestTick = std::max(longestTick, std::chrono::duration<double>(now - lastTick).count());
      lastTick = now;
      return now >= end;
    }, 15000);
    const double waited = runQueueSeconds(kBlendingThreadName) - waitedBefore;
    const auto* stage = static_cast<BlendingStageImpl*>(stream.get());
    std::cout << name << ": " << frames << " frames stitched, " << gaps << " missing, " << stage->droppedFrames()
              << " dropped by the worker's input list; longest main-thread step " << longestTick * 1000
              << " ms, the worker waited " << waited << " s for a processor" << std::endl;
    EXPECT_EQ(width, 3760);
    EXPECT_EQ(height, 480);
    // Idle, the worker waits a few milliseconds in all for a processor over
    // the ten seconds; 50 ms means something else (another test program)
    // was running. So busy, the simulated camera itself makes fewer frames
    // too (its thread waits for a processor like the worker).
    const bool busy = longestTick >= 3 * kFramePeriod || waited > 0.05;
    if (busy && (gaps > 0 || frames <= 300)) {
      tooBusy += std::string(name) + ": " + std::to_string(frames) + " frames, " + std::to_string(gaps) +
                 " missing, longest main-thread step " + std::to_string(int(longestTick * 1000)) +
                 " ms, worker waited " + std::to_string(waited) + " s; ";
    } else {
      EXPECT_GT(frames, 300);
      EXPECT_EQ(gaps, 0);
      EXPECT_EQ(stage->droppedFrames(), 0u);
    }
    counter.clear();
    stream.clear();
    images.reset();
    TearDown();
  }
  if (!tooBusy.empty()) GTEST_SKIP() << "machine too busy to judge: " << tooBusy;
}

TEST_F(StreamTest, TwoStreamsOfOneDeviceAreIndependent) {
  ASSERT_TRUE(openReadyCamera());
  auto stream = iface<ImageStreamImpl>();
  auto a = stream->stream();
  auto b = stream->stream();
  ASSERT_NE(a, b);
  ASSERT_TRUE(tickUntil([&] { return a.isReady() && b.isReady() && a.value().index > 5 && b.value().index > 5; }));
  EXPECT_NE(a.value().image, b.value().image);
  a.clear();
  // The other stage runs on.
  const int index = b.value().index;
  EXPECT_TRUE(tickUntil([&] { return b.value().index > index; }));
}

TEST_F(StreamTest, FollowsTheDeviceWhileItsContextIsEnabled) {
  ASSERT_TRUE(openReadyCamera());
  ContextRef screen = createContext("live");
  Future_<ImageFrame> stream;
  {
    ContextScope scope(screen);
    stream = makeImageStreamFuture(open_);
  }
  auto* impl = static_cast<ImageStreamFutureImpl*>(stream.get());
  tickFor(100);
  EXPECT_FALSE(stream.isReady());
  EXPECT_FALSE(device()->hasImageListeners()) << "stitching for a hidden screen";

  screen->enable();
  ASSERT_TRUE(tickUntil([&] { return stream.isReady(); }));
  EXPECT_EQ(impl->followedDevice().get(), device());
  EXPECT_EQ(stream.value().source, path());

  screen->disable();
  EXPECT_TRUE(tickUntil([&] { return !stream.isReady() && !device()->hasImageListeners(); }));
  EXPECT_FALSE(impl->followedDevice());

  screen->enable();
  EXPECT_TRUE(tickUntil([&] { return stream.isReady() && impl->followedDevice().get() == device(); }));
}

TEST_F(StreamTest, SwitchesToTheNewDeviceAfterReplug) {
  ASSERT_TRUE(openReadyCamera());
  auto stream = makeImageStreamFuture(open_);
  auto* impl = static_cast<ImageStreamFutureImpl*>(stream.get());
  ASSERT_TRUE(tickUntil([&] { return stream.isReady(); }));
  const DeviceRef before = impl->followedDevice();
  const UID firstStream = stream.value().stream_uid;

  auto& sim = UsbAccess::instance().simulated();
  ASSERT_TRUE(sim.unplug(camera_->serial()));
  // The driver must have seen the camera go: a scan that finds it already
  // back keeps the listed (now dead) device.
  ASSERT_TRUE(tickUntil([&] {
    const auto& list = fx3DeviceList();
    return std::none_of(list.begin(), list.end(),
                        [&](const FX3DeviceRecord& r) { return r.serial == camera_->serial(); });
  }));
  sim.plug(camera_->serial());
  // The screen asks for its path again; the open finds the camera back.
  pathFuture_.impl()->forceValue(path());
  ASSERT_TRUE(tickUntil([&] { return impl->followedDevice() && impl->followedDevice() != before; }));
  EXPECT_TRUE(tickUntil([&] { return stream.value().stream_uid != firstStream; }));
  EXPECT_EQ(stream.value().source, path());
}

// A camera that nothing uses any more closes and stops streaming, whatever
// of it was used (set-up, calibration, EEPROM, controls, stitched stream):
// the live screen turning to another camera is the case in point. Turning
// back opens it anew.
TEST_F(StreamTest, ACameraNobodyUsesClosesAndOpensAgain) {
  ASSERT_TRUE(openReadyCamera());
  const std::string first = path();
  const std::shared_ptr<SimCamera> firstCamera = camera_;
  const DeviceWeakRef firstDevice(device());
  std::shared_ptr<DeviceInterfaces::EEPromImpl> eeprom = iface<DeviceInterfaces::EEPromImpl>();
  {
    auto stream = makeImageStreamFuture(open_);
    ASSERT_TRUE(tickUntil([&] { return stream.isReady(); }));
    iface<ImageSensorControlsImpl>()->setExposure(200);
    Future_<int> exposure = iface<ImageSensorControlsImpl>()->exposure();
    ASSERT_TRUE(tickUntil([&] { return exposure.isReady(); }));
  }

  // The screen turns to another camera.
  std::shared_ptr<SimCamera> second = plugCamera();
  pathFuture_.set(path());
  ASSERT_TRUE(tickUntil([&] { return device() && device()->name() == path(); }));
  ASSERT_TRUE(tickUntil([&] { return !firstDevice; })) << "the first camera is still open";
  const std::uint64_t sent = firstCamera->capturesSent();
  tickFor(200);
  EXPECT_EQ(firstCamera->capturesSent(), sent) << "the first camera still streams";
  // An interface kept beyond its device answers, empty.
  Future_<std::vector<std::uint8_t>> read = eeprom->read(0, 16);
  ASSERT_TRUE(read.isReady());
  EXPECT_TRUE(read.value().empty());
  eeprom.reset();

  // And back.
  pathFuture_.set(first);
  ASSERT_TRUE(tickUntil([&] { return device() && device()->name() == first; }));
  auto again = makeImageStreamFuture(open_);
  ASSERT_TRUE(tickUntil([&] { return again.isReady(); }));
  EXPECT_GT(firstCamera->capturesSent(), sent);
  again.clear();
  open_.clear();
  UsbAccess::instance().simulated().remove(firstCamera->serial());
}

}  // namespace
