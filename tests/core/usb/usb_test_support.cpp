/*
 * Helpers shared by the simulated and emulated USB tests. Registers are read and written through
 * two vendor control requests with little-endian words. The bulk stream is gathered by readStream,
 * cut into packets by parsePackets, which finds them by their sync word, and rebuilt into one
 * capture by firstCapture; sensorView then cuts a sensor's block from that capture to compare with
 * expectedView's slice of the simulated panorama. SimCameraTest plugs cameras with fresh serials
 * and removes them all after each test.
 */
#include "tests/core/usb/usb_test_support.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/usb/camera_protocol.h"

using namespace camproto;

namespace {

// Little-endian: p[0] is the lowest byte.
std::uint32_t getU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Counts plugs in the process, so each camera gets a serial no earlier test used.
int g_serial = 0;

}  // namespace

// The payload is the address and then the value, each as four little-endian bytes; success only
// when all 8 bytes are accepted.
bool writeRegister(UsbDevice& device, std::uint32_t address, std::uint32_t value) {
  std::uint8_t data[8];
  for (int i = 0; i < 4; ++i) {
    data[i] = std::uint8_t(address >> (8 * i));
    data[4 + i] = std::uint8_t(value >> (8 * i));
  }
  return device.controlOut(kReqRegisterWrite, 0, 0, data, 8, 1000) == 8;
}

// A read takes two requests: the address goes to the read-select register, then 4 bytes are read
// back. value is left untouched if either request fails.
bool readRegister(UsbDevice& device, std::uint32_t address, std::uint32_t& value) {
  std::uint8_t data[4];
  if (!writeRegister(device, kRegReadSelect, address)) return false;
  if (device.controlIn(kReqRegisterRead, 0, 0, data, 4, 1000) != 4) return false;
  value = getU32(data);
  return true;
}

// A failing ASSERT returns only from this helper, so callers go on after a failed setup. Register
// 0x0D is read first so that setting bits 0x30 keeps its other bits.
void setUpSensors(UsbDevice& device) {
  std::uint32_t mode = 0;
  ASSERT_TRUE(writeRegister(device, kRegSensorRouting, kRoutingAllSensors));
  ASSERT_TRUE(writeRegister(device, kRegSensorBusAddress, kSensorBusAddress));
  ASSERT_TRUE(readRegister(device, 0x0D, mode));
  ASSERT_TRUE(writeRegister(device, 0x0D, mode | 0x30));
}

// Keeps four transfers in flight and returns an empty chunk when the endpoint is missing or a
// first submit fails. The loop stops at minBytes, after 10 seconds, or when no transfer is live,
// so the result may exceed minBytes by up to one transfer.
StreamChunk readStream(UsbDevice& device, std::size_t transferLength, std::size_t minBytes) {
  StreamChunk chunk;
  UsbBulkInEndpoint* ep = device.bulkInEndpoint(kStreamEndpoint);
  if (!ep) return chunk;
  constexpr int kInFlight = 4;
  std::vector<std::vector<std::uint8_t>> buffers(kInFlight, std::vector<std::uint8_t>(transferLength));
  std::vector<std::unique_ptr<UsbTransfer>> transfers;
  for (auto& b : buffers) {
    transfers.push_back(ep->createTransfer(b.data(), b.size()));
    if (!transfers.back()->submit()) return chunk;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Collects in submission order; a transfer that fails or cannot be
  // resubmitted (camera gone) drops out, the others are still collected.
  std::vector<bool> live(kInFlight, true);
  for (int i = 0; chunk.bytes.size() < minBytes && std::chrono::steady_clock::now() < deadline; i = (i + 1) % kInFlight) {
    if (std::find(live.begin(), live.end(), true) == live.end()) break;
    if (!live[i]) continue;
    // Repeats the 1-second wait until the transfer ends or the deadline passes; a transfer cut off
    // by the deadline then fails finish and drops out.
    while (!transfers[i]->wait(1000) && std::chrono::steady_clock::now() < deadline) {
    }
    std::size_t received = 0;
    if (!transfers[i]->finish(received)) {
      live[i] = false;
      continue;
    }
    chunk.transfers.push_back(received);
    chunk.bytes.insert(chunk.bytes.end(), buffers[i].begin(), buffers[i].begin() + std::ptrdiff_t(received));
    live[i] = transfers[i]->submit();
  }
  // Cancels whatever is still in flight before the buffers go out of scope.
  ep->abort();
  return chunk;
}

std::vector<StreamPacket> parsePackets(const std::vector<std::uint8_t>& stream) {
  std::vector<StreamPacket> packets;
  // Scans byte by byte until a sync word is found, then skips a whole packet. A packet that would
  // run past the end is not taken, and the payload pointers point into stream, so stream must
  // outlive the result.
  for (std::size_t i = 0; i + kPacketSize <= stream.size();) {
    if (getU32(&stream[i]) != kSyncWord) {
      ++i;
      continue;
    }
    packets.push_back({i, getU32(&stream[i + 4]), &stream[i + 8]});
    i += kPacketSize;
  }
  return packets;
}

// Starts at the first packet whose position is 0 and places each following packet at twice its
// position in bytes; for example, position 256 goes to byte 512. Returns empty when fewer than one
// capture's packets remain or an offset would overrun the capture.
std::vector<std::uint8_t> firstCapture(const std::vector<StreamPacket>& packets) {
  std::size_t start = 0;
  while (start < packets.size() && (packets[start].position & kPositionMask) != 0) ++start;
  const std::size_t perCapture = kCaptureBytes / kPacketPayload;
  if (packets.size() - start < perCapture) return {};
  std::vector<std::uint8_t> capture(kCaptureBytes);
  for (std::size_t i = start; i < start + perCapture; ++i) {
    std::size_t offset = 2 * std::size_t(packets[i].position & kPositionMask);
    if (offset + kPacketPayload > kCaptureBytes) return {};
    std::memcpy(&capture[offset], packets[i].payload, kPacketPayload);
  }
  return capture;
}

std::vector<std::uint8_t> sensorView(const std::vector<std::uint8_t>& capture, int k) {
  // Sensor k's bytes are one block at slot kSensorSlot[k], so slot order need not be sensor order.
  auto begin = capture.begin() + std::ptrdiff_t(kSensorSlot[k] * kSensorBytes);
  return std::vector<std::uint8_t>(begin, begin + std::ptrdiff_t(kSensorBytes));
}

// Copies kSensorHeight rows of kSensorWidth pixels from the panorama, starting at the view's
// origin.
std::vector<std::uint8_t> expectedView(const SimPanorama& panorama, const SimGeometry& geometry, int k) {
  SimRect view = geometry.view(k);
  std::vector<std::uint8_t> out;
  for (int y = 0; y < kSensorHeight; ++y) {
    auto row = panorama.pixels.begin() + std::ptrdiff_t(std::size_t(view.y + y) * panorama.width + view.x);
    out.insert(out.end(), row, row + kSensorWidth);
  }
  return out;
}

void SimCameraTest::SetUp() {}

// Every simulated camera is removed so the next test starts with an empty bus.
void SimCameraTest::TearDown() { usb().simulated().removeAll(); }

std::shared_ptr<SimCamera> SimCameraTest::plugCamera(char lastDigit) {
  // For example, the third plug in the process with '2' gives "TST1032"; the last digit decides
  // colour, as with '7' in the colour stream test.
  std::string serial = "TST" + std::to_string(100 + ++g_serial) + lastDigit;
  camera_ = usb().simulated().plug(serial);
  return camera_;
}

// Lists only the camera's own IDs and opens the entry with its serial; returns null when it is not
// listed or the open is refused, as when the interface is already claimed.
std::unique_ptr<UsbDevice> SimCameraTest::openCamera() {
  for (const UsbDeviceInfo& info : usb().list({{camera_->info().vendorId, camera_->info().productId}}))
    if (info.serial == camera_->serial()) return usb().open(info);
  return nullptr;
}
