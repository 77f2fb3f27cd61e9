/*
 * Each test plugs a simulated camera with a fresh serial, opens it through an open-device future
 * built on its path, and ticks the main loop until the device exists. Further waits tick until the
 * device init reports ready or every sensor register matches. TearDown unplugs the camera and
 * ticks until no live device keeps its name. The helpers build and read the little-endian 108-byte
 * calibration record with its CRC-32.
 */
#include "tests/core/camera/camera_fixture.h"

#include <zlib.h>

#include "core/device/device_init.h"
#include "core/device/open_device.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_access.h"
#include "tests/support/pump.h"

namespace {
// Counts plugs across the whole run, so serials differ even between tests.
int g_serial = 0;

void putU32(std::vector<std::uint8_t>& b, std::size_t offset, std::uint32_t v) {
  // Byte i gets bits 8i..8i+7: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) b[offset + i] = std::uint8_t(v >> (8 * i));
}
}  // namespace

void CameraTest::TearDown() {
  // Dropping the open futures releases the test's hold on the device before waiting for it to go.
  open_.clear();
  pathFuture_.clear();
  if (camera_) {
    const std::string gone = "vexa5u3mt9v022:" + camera_->serial();
    UsbAccess::instance().simulated().remove(camera_->serial());
    // The driver notices the unplug at its next service and closes the
    // device; with no handle left it goes (nothing in the camera model may
    // keep it alive).
    EXPECT_TRUE(tickUntil([&] {
      for (DeviceImpl* d : liveDevices())
        if (d->name() == gone) return false;
      return true;
    })) << "device still alive: " << gone;
  }
  camera_.reset();
}

std::shared_ptr<SimCamera> CameraTest::plugCamera(char lastDigit, const std::string& scene) {
  // Example: the third plug with digit '5' gets the serial CAM103X5.
  const std::string serial = "CAM" + std::to_string(100 + ++g_serial) + "X" + lastDigit;
  SimCameraOptions options;
  options.scenePath = scene;
  camera_ = UsbAccess::instance().simulated().plug(serial, options);
  EXPECT_TRUE(camera_);
  return camera_;
}

std::string CameraTest::path() const { return "vexa5u3mt9v022:" + camera_->serial(); }

DeviceImpl* CameraTest::openCamera() {
  pathFuture_ = makeValueFuture(path());
  open_ = makeOpenDeviceFuture(pathFuture_);
  EXPECT_TRUE(tickUntil([&] { return device() != nullptr; })) << "open " << path();
  return device();
}

bool CameraTest::waitReady() {
  auto init = getInterface<DeviceInterfaces::DeviceInitImpl>(device());
  return init && tickUntil([&] { return init->ready(); });
}

DeviceImpl* CameraTest::openReadyCamera(char lastDigit) {
  if (!plugCamera(lastDigit) || !openCamera()) return nullptr;
  EXPECT_TRUE(waitReady());
  return device();
}

int CameraTest::sensorRegister(std::uint8_t reg) const {
  const int v = camera_->sensorRegister(0, reg);
  // Compares sensors 1 to 4 with sensor 0; any difference returns -1.
  for (int k = 1; k < 5; ++k)
    if (camera_->sensorRegister(k, reg) != v) return -1;
  return v;
}

bool CameraTest::waitSensorRegister(std::uint8_t reg, int value) {
  return tickUntil([&] { return sensorRegister(reg) == value; });
}

std::vector<std::uint8_t> recordBytes(std::uint32_t active, const std::vector<std::int32_t>& presets,
                                      bool validCrc) {
  std::vector<std::uint8_t> b(108, 0);
  putU32(b, 0, 0x429EF836);
  putU32(b, 4, active);
  // Takes at most 24 values, three presets of eight; missing ones stay zero.
  for (std::size_t i = 0; i < presets.size() && i < 24; ++i) putU32(b, 8 + 4 * i, std::uint32_t(presets[i]));
  std::uint32_t crc = std::uint32_t(crc32(0L, b.data(), 104));
  // An invalid CRC is the bitwise complement of the right one, so it never matches.
  putU32(b, 104, validCrc ? crc : ~crc);
  return b;
}

std::int32_t readI32(const std::vector<std::uint8_t>& b, std::size_t offset) {
  // Assembles four bytes little-endian and reads them as signed, so ff ff ff ff gives -1.
  return std::int32_t(std::uint32_t(b[offset]) | std::uint32_t(b[offset + 1]) << 8 |
                      std::uint32_t(b[offset + 2]) << 16 | std::uint32_t(b[offset + 3]) << 24);
}
