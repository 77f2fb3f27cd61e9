// The bulk stream of the simulated camera: packet format, slot order,
// geometry against the ground-truth panorama, mosaics, brightness, faults.
#include <algorithm>
#include <cmath>

#include "core/usb/camera_protocol.h"
#include "tests/core/usb/usb_test_support.h"

using namespace camproto;

namespace {

// Whole payloads that make one capture.
constexpr std::size_t kPacketsPerCapture = kCaptureBytes / kPacketPayload;  // 3525

// open plugs a camera whose serial ends in lastDigit, freezes its scene and writes 0 to register
// 0xAF of every sensor, so no automatic mode changes the pictures.
class StreamTest : public SimCameraTest {
 protected:
  // An open camera whose scene stands still, with the automatic modes off
  // so that pictures show the scene as it is.
  void open(char lastDigit = '2') {
    plugCamera(lastDigit);
    camera_->faults().freezeScene = true;
    for (int k = 0; k < kSensorCount; ++k) camera_->setSensorRegister(k, 0xAF, 0);
    device_ = openCamera();
    ASSERT_NE(device_, nullptr);
  }
  // The device handle is dropped before the base TearDown removes the cameras it belongs to.
  void TearDown() override {
    device_.reset();
    SimCameraTest::TearDown();
  }
  std::unique_ptr<UsbDevice> device_;
};

TEST_F(StreamTest, PacketsCarryPositionsInSlotOrderAndViewsMatchTheScene) {
  // 1000-byte transfers split packets, and sync words, across transfers.
  for (std::size_t transferLength : {std::size_t(131072), std::size_t(1000)}) {
    SCOPED_TRACE(transferLength);
    open();
    setUpSensors(*device_);
    StreamChunk chunk = readStream(*device_, transferLength, 3 * kCaptureBytes);
    std::vector<StreamPacket> packets = parsePackets(chunk.bytes);
    // More than two captures' worth of packets ensures that at least two wraps can be seen.
    ASSERT_GT(packets.size(), 2 * kPacketsPerCapture);
    // Back to back, positions stepping by 256 words and wrapping per capture;
    // the upper bits count captures.
    std::size_t wraps = 0;
    for (std::size_t i = 1; i < packets.size(); ++i) {
      // Each packet starts exactly kPacketSize bytes after the previous one, even when 1000-byte
      // transfers split a packet or its sync word.
      ASSERT_EQ(packets[i].offset, packets[i - 1].offset + kPacketSize) << i;
      // Positions count 16-bit words, which firstCapture doubles into byte offsets, so each packet
      // steps by 256.
      std::uint32_t prev = packets[i - 1].position & kPositionMask, pos = packets[i].position & kPositionMask;
      if (pos == 0) {
        ++wraps;
        // A wrap comes only after the last packet of a capture, at (3525 - 1) * 256, and the
        // capture counter in bits 22 and up must change there.
        ASSERT_EQ(prev, (kPacketsPerCapture - 1) * 256);
        ASSERT_NE(packets[i].position >> 22, packets[i - 1].position >> 22);
      } else {
        ASSERT_EQ(pos, prev + 256) << i;
      }
    }
    EXPECT_GE(wraps, 2u);
    std::vector<std::uint8_t> capture = firstCapture(packets);
    ASSERT_FALSE(capture.empty());
    // Because the scene is frozen, the panorama at time 0 is the truth for any capture.
    SimPanorama truth = camera_->panorama(0);
    for (int k = 0; k < kSensorCount; ++k)
      EXPECT_TRUE(sensorView(capture, k) == expectedView(truth, camera_->geometry(), k)) << "sensor " << k;
    device_.reset();
    usb().simulated().removeAll();
  }
}

// Asking for two captures plus one transfer guarantees that at least two capture ends fall inside
// the stream.
TEST_F(StreamTest, TransfersEndEarlyAtTheEndOfACapture) {
  open();
  StreamChunk chunk = readStream(*device_, 131072, 2 * kCaptureBytes + 131072);
  std::size_t total = 0, shortOnes = 0;
  for (std::size_t n : chunk.transfers) {
    total += n;
    if (n < 131072) {
      ++shortOnes;
      // A short transfer always ends on a capture boundary, so the running total is then a whole
      // number of captures of 3525 packets each.
      EXPECT_EQ(total % (kPacketsPerCapture * kPacketSize), 0u) << "a short transfer closes a capture";
    }
  }
  EXPECT_GE(shortOnes, 2u);
}

// Without setUpSensors, sensor 2 delivers its view byte-reversed, and reversing a row-major image
// turns it by half a turn.
TEST_F(StreamTest, UnflippedSensorsDeliverTheViewRotatedByHalfATurn) {
  open();
  std::vector<std::uint8_t> capture = firstCapture(parsePackets(readStream(*device_, 131072, 2 * kCaptureBytes).bytes));
  ASSERT_FALSE(capture.empty());
  std::vector<std::uint8_t> upright = expectedView(camera_->panorama(0), camera_->geometry(), 2);
  std::reverse(upright.begin(), upright.end());
  EXPECT_TRUE(sensorView(capture, 2) == upright);
}

TEST_F(StreamTest, ColourCamerasDeliverBggrMosaicsWithRedAtOneOne) {
  open('7');
  ASSERT_TRUE(camera_->colour());
  setUpSensors(*device_);
  std::vector<std::uint8_t> capture = firstCapture(parsePackets(readStream(*device_, 131072, 2 * kCaptureBytes).bytes));
  ASSERT_FALSE(capture.empty());
  // The ball of the frozen scene is solid RGB (230, 80, 40) around (28, 3/4
  // of the height) + (10, 10), inside sensor 0's view.
  const SimGeometry& g = camera_->geometry();
  SimRect v = g.view(0);
  // The ball's point is moved into sensor 0's view; both coordinates are then made even so that
  // (x, y) lands on a blue sample of the BGGR pattern.
  int x = 28 + 10 - v.x, y = ((g.panoramaHeight() * 3 / 4) & ~1) + 10 - v.y;
  x &= ~1;
  y &= ~1;
  std::vector<std::uint8_t> view = sensorView(capture, 0);
  auto at = [&](int dx, int dy) { return view[std::size_t(y + dy) * kSensorWidth + x + dx]; };
  // Each sample is what its colour filter lets through plus the black offset.
  EXPECT_EQ(at(0, 0), 5 + 12) << "blue at (even, even)";
  EXPECT_EQ(at(1, 0), 5 + 32) << "green";
  EXPECT_EQ(at(0, 1), 5 + 32) << "green";
  EXPECT_EQ(at(1, 1), 5 + 99) << "red at (odd, odd)";
  // Every view keeps the panorama's phase: the geometry is even.
  for (int k = 0; k < kSensorCount; ++k) {
    EXPECT_EQ(g.view(k).x % 2, 0);
    EXPECT_EQ(g.view(k).y % 2, 0);
    EXPECT_TRUE(sensorView(capture, k) == expectedView(camera_->panorama(0), g, k)) << k;
  }
}

TEST_F(StreamTest, ExposureAndGainScaleTheBrightness) {
  open();
  setUpSensors(*device_);
  // Half the exposure at twice the gain is neutral for sensor 1; a quarter
  // of it at 1x quarters sensor 3.
  camera_->setSensorRegister(1, 0x0B, 240);
  camera_->setSensorRegister(1, 0x35, 32);
  camera_->setSensorRegister(3, 0x0B, 120);
  std::vector<std::uint8_t> capture = firstCapture(parsePackets(readStream(*device_, 131072, 2 * kCaptureBytes).bytes));
  ASSERT_FALSE(capture.empty());
  SimPanorama truth = camera_->panorama(0);
  EXPECT_TRUE(sensorView(capture, 1) == expectedView(truth, camera_->geometry(), 1));
  std::vector<std::uint8_t> dim = sensorView(capture, 3), scene = expectedView(truth, camera_->geometry(), 3);
  // Every 97th sample is checked against the scene value times 0.25, rounded.
  for (std::size_t i = 0; i < dim.size(); i += 97) ASSERT_EQ(dim[i], std::lround(scene[i] * 0.25)) << i;
}

TEST_F(StreamTest, AutomaticExposureBringsADarkPictureBack) {
  open();
  // Register 0xAF set to 1 turns on automatic exposure alone; sensors 0 and 2 both start dark at
  // 60.
  camera_->setSensorRegister(0, 0xAF, 1);  // AEC only, on sensor 0
  camera_->setSensorRegister(0, 0x0B, 60);
  camera_->setSensorRegister(2, 0x0B, 60);
  readStream(*device_, 131072, 20 * kCaptureBytes);
  EXPECT_GT(camera_->sensorRegister(0, 0x0B), 300);
  EXPECT_LE(camera_->sensorRegister(0, 0x0B), 480) << "within the maximum shutter width";
  EXPECT_EQ(camera_->sensorRegister(0, 0x35), 16) << "AGC off";
  // Sensor 2 keeps 60 because open wrote 0 to its 0xAF.
  EXPECT_EQ(camera_->sensorRegister(2, 0x0B), 60) << "automatic modes off";
}

// This test does not call open, so the scene moves and 0xAF keeps its default of 3, yet exposure
// and gain stay at 480 and 16 on each sensor.
TEST_F(StreamTest, DefaultAutomaticModesLeaveTheDefaultSceneAlone) {
  plugCamera('3');
  device_ = openCamera();
  ASSERT_NE(device_, nullptr);
  readStream(*device_, 131072, 10 * kCaptureBytes);
  for (int k = 0; k < kSensorCount; ++k) {
    EXPECT_EQ(camera_->sensorRegister(k, 0xAF), 3);
    EXPECT_EQ(camera_->sensorRegister(k, 0x0B), 480) << k;
    EXPECT_EQ(camera_->sensorRegister(k, 0x35), 16) << k;
  }
}

TEST_F(StreamTest, FaultKnobsDropDamageAndPadPackets) {
  struct Case {
    const char* name;
    // A member pointer that selects which SimFaults knob the case sets to one hit every N packets.
    std::atomic<int> SimFaults::*knob;
    int every;
    // Drop leaves the spacing at one packet but leaves a position gap. Corrupt breaks the sync
    // word, so the parser finds the next packet two packets on. Garbage inserts 12 bytes without
    // losing a position.
    std::size_t spacing;  // from the packet before a hit to the next one found
    bool positionGap;
  };
  const Case cases[] = {
      {"drop", &SimFaults::dropPacketEvery, 10, kPacketSize, true},
      {"corrupt", &SimFaults::corruptPacketEvery, 7, 2 * kPacketSize, true},
      {"garbage", &SimFaults::garbageEvery, 5, kPacketSize + 12, false},
  };
  // Positions per capture in words; taking the next position modulo this keeps the normal wrap to
  // 0 from counting as a gap.
  const std::uint32_t cycle = std::uint32_t(kPacketsPerCapture * 256);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    camera_->faults().*c.knob = c.every;
    std::vector<StreamPacket> packets = parsePackets(readStream(*device_, 131072, 3 * kCaptureBytes).bytes);
    std::size_t hits = 0;
    for (std::size_t i = 1; i < packets.size(); ++i) {
      std::uint32_t prev = packets[i - 1].position & kPositionMask, pos = packets[i].position & kPositionMask;
      bool gap = pos != (prev + 256) % cycle;
      std::size_t spacing = packets[i].offset - packets[i - 1].offset;
      if (!gap && spacing == kPacketSize) continue;
      ++hits;
      EXPECT_EQ(spacing, c.spacing) << i;
      EXPECT_EQ(gap, c.positionGap) << i;
    }
    // A dropped or corrupted packet is missing from the parsed list, so N packets sent hold N - 1
    // parsed ones per hit; garbage loses none. The tolerance is 5 % plus 2.
    double expected = double(packets.size()) / (c.every - (c.positionGap ? 1 : 0));
    EXPECT_NEAR(double(hits), expected, 0.05 * expected + 2);
    device_.reset();
    usb().simulated().removeAll();
  }
}

TEST_F(StreamTest, AbortEndsPendingTransfersUnsuccessfully) {
  open();
  UsbBulkInEndpoint* ep = device_->bulkInEndpoint(kStreamEndpoint);
  ASSERT_NE(ep, nullptr);
  // With every packet dropped the transfer cannot complete before the abort.
  camera_->faults().dropPacketEvery = 1;
  std::vector<std::uint8_t> buffer(131072);
  auto transfer = ep->createTransfer(buffer.data(), buffer.size());
  std::size_t received = 1;
  EXPECT_FALSE(transfer->finish(received)) << "never submitted";
  ASSERT_TRUE(transfer->submit());
  EXPECT_FALSE(transfer->submit()) << "already in flight";
  // Abort ends the pending transfer, so wait returns at once and finish reports failure; the
  // transfer can then be submitted again, and the second abort ends that one before TearDown.
  ep->abort();
  ASSERT_TRUE(transfer->wait(1000));
  EXPECT_FALSE(transfer->finish(received));
  EXPECT_TRUE(transfer->submit()) << "reusable";
  ep->abort();
}

}  // namespace
