// The FX3 device through the libusb backend, against a camera emulated on a
// umockdev bus: the firmware job with the camera's reboot, an unplug
// mid-stream and the faults a real bus gives. Where the simulated backend
// can give the same event, the same scenario runs on both and must end the
// same way.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>

#include "core/async/value_future.h"
#include "core/device/enumerate_devices.h"
#include "core/fx3/fx3_device.h"
#include "core/fx3/fx3_scan.h"
#include "core/usb/sim/sim_memories.h"
#include "core/usb/usb_access.h"
#include "tests/core/fx3/sim_fixture.h"
#include "tests/core/usb/emulation/emulated_camera.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"

namespace {

constexpr char kSerial[] = "EMU0006";
const std::string kPath = std::string("vexa5u3mt9v022:") + kSerial;

// Made before the first UsbAccess::instance(), so libusb scans the testbed.
EmulatedCamera& bus() {
  static EmulatedCamera camera(kSerial);
  return camera;
}

// What an event leaves behind, to compare the two backends.
struct Outcome {
  bool lost = false;          // the device was disconnected and left the list
  bool framesAfter = false;   // frames came after the event
  std::string messages;       // the diagnostic lines written meanwhile
};

class LibusbDevice : public SimCameraTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus().ok()) << "run under umockdev-wrapper";
    UsbAccess::instance();  // after the testbed
  }
  void TearDown() override {
    bus().forget();
    SimCameraTest::TearDown();
  }
  // Plugs the emulated camera with automatic exposure off.
  std::shared_ptr<SimCamera> plugEmulated() {
    bus().plug();
    EXPECT_TRUE(bus().waitSettled());
    std::shared_ptr<SimCamera> camera = bus().camera();
    for (int k = 0; k < 5; ++k) camera->setSensorRegister(k, 0xAF, 0);
    return camera;
  }
  static Outcome streamThrough(const std::string& path, const std::function<void()>& event, bool expectLost);
};

struct FirmwareTargets {
  ValueFuture_<std::string> message = makeValueFuture<std::string>();
  ValueFuture_<int> progress = makeValueFuture<int>();
  ValueFuture_<int> status = makeValueFuture<int>();
  bool statusIs(int s) const { return status.isReady() && status.value() == s; }
};

TEST_F(LibusbDevice, FirmwareJobRebootsTheCameraWhichIsFoundAgain) {
  std::shared_ptr<SimCamera> camera = plugEmulated();
  Future_<std::vector<std::string>> list = makeEnumerateDevicesFuture();
  DeviceRef device = open(kPath);
  ASSERT_TRUE(device);
  const int firstNumber = bus().deviceNumber();
  const std::vector<std::uint8_t> image = simFirmwareImage({2, 3, 4}, 70000);
  FirmwareTargets job;
  device->upgradeFirmware(image, job.message, job.progress, job.status);
  ASSERT_TRUE(tickUntil([&] { return job.statusIs(3); }));
  EXPECT_EQ(job.message.value(), "Successfully programmed firmware.");
  EXPECT_EQ(camera->flash(0, image.size()), image);

  // The reboot takes the camera off the bus; it comes back in the same port
  // with the next device number and the new firmware.
  ASSERT_TRUE(tickUntil([&] { return bus().timesAdded() == 2 && camera->plugged(); }));
  EXPECT_EQ(bus().deviceNumber(), firstNumber + 1);
  EXPECT_EQ(camera->firmwareVersion(), (SimFirmwareVersion{2, 3, 4}));
  ASSERT_TRUE(tickUntil([&] { return listed(list, kPath); }));
  DeviceRef again = open(kPath);
  ASSERT_TRUE(again);
  EXPECT_EQ(run(again, "r0xcc0a;r0xcc0b;r0xcc0c"), (RegisterValues{{0xCC0A, 2}, {0xCC0B, 3}, {0xCC0C, 4}}));
  FrameCollector frames(again);
  EXPECT_TRUE(tickUntil([&] { return frames.count >= 3; }));
}

// Streams from the open device at `path`, makes the event happen and
// watches what follows.
Outcome LibusbDevice::streamThrough(const std::string& path, const std::function<void()>& event, bool expectLost) {
  Outcome o;
  Future_<std::vector<std::string>> list = makeEnumerateDevicesFuture();
  DeviceRef device = open(path);
  EXPECT_TRUE(device);
  if (!device) return o;
  FX3DeviceImpl* fx3 = asFX3Device(device.get());
  FrameCollector frames(device);
  EXPECT_TRUE(tickUntil([&] { return frames.count >= 5; }));
  LogCapture log;
  const int before = frames.count;
  event();
  if (expectLost) {
    o.lost = tickUntil([&] { return !fx3->connected() && list.isReady() && !listed(list, path); });
  } else {
    o.framesAfter = tickUntil([&] { return frames.count >= before + 30; });
    o.lost = !fx3->connected();
  }
  o.messages = log.text();
  return o;
}

TEST_F(LibusbDevice, UnplugMidStreamEndsTheStreamAsOnTheSimulatedCamera) {
  std::shared_ptr<SimCamera> emulated = plugEmulated();
  Outcome viaLibusb = streamThrough(kPath, [&] { emulated->faults().unplugAfterCaptures = 1; }, true);
  std::shared_ptr<SimCamera> simulated = plug("SIMUP6");
  Outcome viaSim = streamThrough("vexa5u3mt9v022:SIMUP6", [&] { simulated->faults().unplugAfterCaptures = 1; }, true);
  EXPECT_TRUE(viaLibusb.lost);
  EXPECT_TRUE(viaSim.lost);
  EXPECT_EQ(viaLibusb.messages, viaSim.messages);
}

// A bus fault: how to give it, and whether the camera is lost by it.
struct BusFault {
  const char* name;
  std::function<void(EmulatedBusFaults&, SimCamera&)> give;
  bool lost;
};

TEST_F(LibusbDevice, BusFaultsReachTheSameHandlingAsTheSimulatedCamera) {
  const std::vector<BusFault> faults = {
      // A transfer that fails loses its bytes, as when the simulated camera
      // drops packets: the frames they belonged to come incomplete.
      {"stalled endpoint (EPIPE)", [](EmulatedBusFaults& f, SimCamera&) { f.urbStatus = -EPIPE; }, false},
      {"overflow (EOVERFLOW)", [](EmulatedBusFaults& f, SimCamera&) { f.urbStatus = -EOVERFLOW; }, false},
      // Short transfers carry every byte.
      {"short packets", [](EmulatedBusFaults& f, SimCamera&) { f.shortUrbs = 8; }, false},
      // The camera sends nothing for longer than the host waits: the
      // transfers are cancelled and submitted again.
      {"timeout",
       [](EmulatedBusFaults& f, SimCamera&) {
         f.holdBulk = true;
         std::this_thread::sleep_for(std::chrono::milliseconds(1500));
         f.holdBulk = false;
       },
       false},
      // The camera leaves while the host submits, or while it reaps.
      {"ENODEV at submit", [](EmulatedBusFaults& f, SimCamera&) { f.vanishAtSubmit = true; }, true},
      {"ENODEV at reap", [](EmulatedBusFaults& f, SimCamera&) { f.vanishAtReap = true; }, true},
  };
  // The simulated camera's counterparts: packets dropped, and an unplug.
  std::shared_ptr<SimCamera> simulated = plug("SIMBF6");
  const std::string simPath = "vexa5u3mt9v022:SIMBF6";
  Outcome simDrop = streamThrough(simPath, [&] {
    simulated->faults().dropPacketEvery = 200;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    simulated->faults().dropPacketEvery = 0;
  }, false);
  Outcome simUnplug = streamThrough(simPath, [&] { simulated->unplug(); }, true);
  sim().removeAll();
  ASSERT_TRUE(tickUntil([] { return fx3DeviceList().empty(); }));

  for (const BusFault& f : faults) {
    SCOPED_TRACE(f.name);
    std::shared_ptr<SimCamera> camera = plugEmulated();
    Outcome o = streamThrough(kPath, [&] { f.give(bus().busFaults(), *camera); }, f.lost);
    EXPECT_GT(bus().busFaults().given.load(), 0) << "the fault never came";
    const Outcome& expected = f.lost ? simUnplug : simDrop;
    EXPECT_EQ(o.lost, expected.lost);
    EXPECT_EQ(o.framesAfter, expected.framesAfter);
    EXPECT_EQ(o.messages, expected.messages);
    bus().forget();
    ASSERT_TRUE(tickUntil([] { return fx3DeviceList().empty(); }));
  }
}

}  // namespace
