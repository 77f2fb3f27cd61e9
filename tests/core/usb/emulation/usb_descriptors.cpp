/*
 * Builds the raw bytes of the camera's USB descriptors, which the usbdevfs handler copies into
 * answers to standard GET_DESCRIPTOR requests. Multi-byte fields go through put16, and
 * configDescriptor patches its total length once all its parts are appended.
 */
#include "tests/core/usb/emulation/usb_descriptors.h"

#include "core/usb/camera_protocol.h"
#include "core/usb/sim/sim_camera.h"
#include "core/usb/usb_ids.h"

namespace emucam {

namespace {

constexpr std::uint8_t kDeviceType = 1, kConfigType = 2, kStringType = 3, kInterfaceType = 4, kEndpointType = 5,
                       kSuperSpeedCompanionType = 0x30;
constexpr std::uint8_t kBulk = 2;
constexpr std::uint8_t kVendorClass = 0xFF;
// USB 3 devices give the control packet size as a power of two.
constexpr std::uint8_t kControlPacketExponent = 9;
// USB 3 gives bMaxPacketSize0 as an exponent: 2^9 = 512 must match the model's control packet
// size.
static_assert((1 << kControlPacketExponent) == SimCamera::kControlPacketSize, "control packet size");

// Little-endian, low byte first: 0x0300 becomes 00 03.
void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

}  // namespace

std::vector<std::uint8_t> deviceDescriptor() {
  std::vector<std::uint8_t> d{18, kDeviceType};
  put16(d, 0x0300);  // bcdUSB
  // Class, subclass and protocol 0 leave these to the interface; then the packet size exponent.
  d.insert(d.end(), {0, 0, 0, kControlPacketExponent});
  put16(d, kCameraVendorId);
  put16(d, kVexa5ProductId);
  put16(d, 0x0100);  // bcdDevice
  d.insert(d.end(), {kManufacturerString, kProductString, kSerialString, 1});
  return d;
}

std::vector<std::uint8_t> configDescriptor() {
  std::vector<std::uint8_t> c{9, kConfigType, 0, 0, 1, 1, 0, 0x80, 0x32};
  c.insert(c.end(), {9, kInterfaceType, 0, 0, 1, kVendorClass, 0, 0, 0});
  c.insert(c.end(), {7, kEndpointType, camproto::kStreamEndpoint, kBulk});
  put16(c, SimCamera::kBulkPacketSize);
  c.push_back(0);
  // SuperSpeed endpoint companion: bMaxBurst 15 allows bursts of 16 packets.
  c.insert(c.end(), {6, kSuperSpeedCompanionType, 15, 0, 0, 0});
  // wTotalLength covers all four descriptors: 9 + 9 + 7 + 6 = 31.
  c[2] = std::uint8_t(c.size());
  c[3] = std::uint8_t(c.size() >> 8);
  return c;
}

std::vector<std::uint8_t> stringDescriptor(std::uint8_t index, const std::string& serial) {
  std::string text;
  switch (index) {
    case 0: return {4, kStringType, 0x09, 0x04};  // US English
    case kManufacturerString: text = "Ardix Robotics"; break;
    case kProductString: text = "vexa5u3mt9v022"; break;
    case kSerialString: text = serial; break;
    // No such string: the empty answer makes the handler stall the request.
    default: return {};
  }
  // UTF-16LE, two bytes per ASCII character: "EMU0001" gives bLength 2 + 14 = 16.
  std::vector<std::uint8_t> s{std::uint8_t(2 + 2 * text.size()), kStringType};
  for (char ch : text) put16(s, std::uint8_t(ch));
  return s;
}

}  // namespace emucam
