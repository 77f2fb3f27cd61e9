/*
 * Implements the SimCameraTest helpers and FrameCollector. Each blocking helper starts an
 * asynchronous operation and ticks the event loop through tickUntil until the operation is done,
 * recording a test failure if it never finishes. Plugging, opening and enumeration all go through
 * the simulated backend owned by the UsbAccess singleton. TearDown removes every simulated camera
 * and waits for the FX3 device list to empty. A FrameCollector is registered as an image listener
 * for exactly its own lifetime.
 */
#include "tests/core/fx3/sim_fixture.h"

#include <algorithm>

#include "core/async/value_future.h"
#include "core/device/open_device.h"
#include "core/fx3/fx3_scan.h"
#include "core/usb/usb_access.h"
#include "tests/support/pump.h"

void SimCameraTest::TearDown() {
  sim().removeAll();
  // The driver rescans on the unplug events and closes the devices.
  EXPECT_TRUE(tickUntil([] { return fx3DeviceList().empty(); }));
}

SimBackend& SimCameraTest::sim() { return UsbAccess::instance().simulated(); }

std::shared_ptr<SimCamera> SimCameraTest::plug(const std::string& serial) {
  std::shared_ptr<SimCamera> camera = sim().plug(serial);
  EXPECT_TRUE(camera);
  if (camera)
    for (int k = 0; k < 5; ++k) camera->setSensorRegister(k, 0xAF, 0);
  return camera;
}

DeviceRef SimCameraTest::open(const std::string& path) {
  Future_<DeviceRef> future = makeOpenDeviceFuture(makeValueFuture<std::string>(path));
  DeviceRef device;
  // A future that is ready but holds a null device keeps the loop ticking, so a failed open ends
  // only when tickUntil gives up, and an empty DeviceRef is then returned.
  EXPECT_TRUE(tickUntil([&] {
    if (future.isReady() && future.value()) device = future.value();
    return bool(device);
  }));
  return device;
}

RegisterValues SimCameraTest::run(const DeviceRef& device, const std::string& program) {
  Future_<RegisterValues> done = device->runRegisterProgram(parseRegisterProgram(program));
  EXPECT_TRUE(tickUntil([&] { return done.isReady(); }));
  return done.value();
}

bool SimCameraTest::listed(const Future_<std::vector<std::string>>& list, const std::string& path) {
  // Until the enumeration has produced its first list, no path counts as listed.
  if (!list.isReady()) return false;
  const std::vector<std::string>& paths = list.value();
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

FrameCollector::FrameCollector(DeviceRef device) : device_(std::move(device)) { device_->addImageListener(this); }

FrameCollector::~FrameCollector() { device_->removeImageListener(this); }

void FrameCollector::onImage(const ImageFrame& frame) {
  // first is copied only on the first call, while last is overwritten on every call.
  if (count == 0) first = frame;
  ++count;
  last = frame;
}
