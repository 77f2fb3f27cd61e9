#pragma once
// A simulated camera per test, opened through the real FX3 driver and USB
// layer, with the camera model's interfaces.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "core/device/device.h"
#include "core/device/device_interfaces.h"
#include "core/usb/sim/sim_camera.h"

class CameraTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Plugs a camera whose serial, unique to the test, ends with `lastDigit`
  // (odd: colour), looking at the picture `scene` (the procedural scene
  // when empty). Its memories may be changed before it is opened.
  std::shared_ptr<SimCamera> plugCamera(char lastDigit = '2', const std::string& scene = "");
  // Opens the plugged camera; null (and a test failure) when that fails.
  DeviceImpl* openCamera();
  // Plugs, opens and waits until the camera is ready (set-up done,
  // calibration read).
  DeviceImpl* openReadyCamera(char lastDigit = '2');
  bool waitReady();

  template <class I>
  std::shared_ptr<I> iface() {
    auto i = getInterface<I>(device());
    EXPECT_TRUE(i) << interfaceName<I>();
    return i;
  }
  DeviceImpl* device() const { return open_.isReady() ? open_.value().get() : nullptr; }
  std::string path() const;

  // The sensor register as every sensor holds it, or -1 when they differ.
  int sensorRegister(std::uint8_t reg) const;
  // Waits until every sensor's register holds `value`.
  bool waitSensorRegister(std::uint8_t reg, int value);

  std::shared_ptr<SimCamera> camera_;
  ValueFuture_<std::string> pathFuture_;
  Future_<DeviceRef> open_;
};

// Little-endian record bytes for setEeprom.
std::vector<std::uint8_t> recordBytes(std::uint32_t active, const std::vector<std::int32_t>& presets,
                                      bool validCrc = true);
std::int32_t readI32(const std::vector<std::uint8_t>& bytes, std::size_t offset);
