// The command-line tool keeps streaming across an unplug: the camera's
// path leaves the device list, comes back, and the camera is opened anew.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/camera_follower.h"
#include "cli/open_device.h"
#include "core/async/tick_loop.h"
#include "core/fx3/fx3_scan.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_access.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"

namespace {

// Counts frames and collects the distinct stream ids, so a reopened camera shows up as a second
// stream.
struct StreamCounter : ImageEvents {
  void onImage(const ImageFrame& frame) override {
    ++frames;
    streams.insert(frame.stream_uid.toString());
  }
  int frames = 0;
  std::set<std::string> streams;
};

TEST(CameraFollower, OpensTheCameraAgainAfterAnUnplug) {
  const std::string path = "vexa5u3mt9v022:SIMCF1";
  SimBackend& sim = UsbAccess::instance().simulated();
  ASSERT_TRUE(sim.plug("SIMCF1"));
  StreamCounter counter;
  LogCapture log;
  {
    CameraFollower camera(path, &counter);
    ASSERT_TRUE(camera.open(kOpenTimeoutMs));
    // Ticks the follower inside each loop tick until the condition holds or the patience runs out.
    auto follow = [&camera](const std::function<bool()>& done) {
      return runTicksUntil(
          [&] {
            camera.tick();
            return done();
          },
          kPatienceMs);
    };
    ASSERT_TRUE(follow([&] { return counter.frames >= 3; }));

    sim.unplug("SIMCF1");
    // Waits until the follower itself has noticed the unplug before its log line is checked.
    ASSERT_TRUE(follow([&] { return !camera.attached(); }));
    EXPECT_NE(log.text().find("camera unplugged: " + path + "\n"), std::string::npos) << log.text();

    sim.plug("SIMCF1");
    const int before = counter.frames;
    // Three frames more than before the unplug, so some came from the reopened camera.
    ASSERT_TRUE(follow([&] { return camera.attached() && counter.frames >= before + 3; }));
    EXPECT_NE(log.text().find("camera back: " + path + "\n"), std::string::npos) << log.text();
    // One stream before the unplug and one after reopening.
    EXPECT_EQ(counter.streams.size(), 2u);
  }
  // The follower is destroyed by now. The devices are removed, and the scan is waited on until it
  // lists none.
  sim.removeAll();
  EXPECT_TRUE(runTicksUntil([] { return fx3DeviceList().empty(); }, kPatienceMs));
}

}  // namespace
