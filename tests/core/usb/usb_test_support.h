#pragma once
// Shared pieces of the USB layer tests: a simulated camera per test behind
// the real access object, register access through vendor requests, and a
// reader and parser of the bulk stream.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_access.h"

// Register access as the host does it (request 0xC0, select + 0xC1).
bool writeRegister(UsbDevice& device, std::uint32_t address, std::uint32_t value);
bool readRegister(UsbDevice& device, std::uint32_t address, std::uint32_t& value);
// The camera's sensor set-up: route to all sensors and set both flip bits.
void setUpSensors(UsbDevice& device);

struct StreamChunk {
  std::vector<std::uint8_t> bytes;      // everything received, in order
  std::vector<std::size_t> transfers;   // length of each completed transfer
};
// Keeps four transfers of `transferLength` bytes in flight until at least
// `minBytes` have arrived (or ten seconds passed).
StreamChunk readStream(UsbDevice& device, std::size_t transferLength, std::size_t minBytes);

struct StreamPacket {
  std::size_t offset;       // of the sync word in the stream
  std::uint32_t position;   // the whole position word
  const std::uint8_t* payload;
};
// Finds packets by a byte-wise search for the sync word.
std::vector<StreamPacket> parsePackets(const std::vector<std::uint8_t>& stream);
// The first complete capture in `packets` (slot order, 1804800 bytes), or
// empty when there is none.
std::vector<std::uint8_t> firstCapture(const std::vector<StreamPacket>& packets);
// Sensor k's 752 x 480 view cut out of a capture.
std::vector<std::uint8_t> sensorView(const std::vector<std::uint8_t>& capture, int k);
// Sensor k's view as it should look upright, cut from the panorama.
std::vector<std::uint8_t> expectedView(const SimPanorama& panorama, const SimGeometry& geometry, int k);

// A simulated camera with a serial unique to the test, opened.
class SimCameraTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Plugs a camera whose serial ends with `lastDigit` (odd: colour).
  std::shared_ptr<SimCamera> plugCamera(char lastDigit = '2');
  std::unique_ptr<UsbDevice> openCamera();

  UsbAccess& usb() { return UsbAccess::instance(); }
  std::shared_ptr<SimCamera> camera_;
};
