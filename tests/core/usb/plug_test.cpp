// Plugging and unplugging simulated cameras: the "devices changed" event and
// what an open device sees when its camera leaves.
#include <atomic>
#include <chrono>
#include <thread>

#include "core/usb/camera_protocol.h"
#include "tests/core/usb/usb_test_support.h"
#include "tests/support/pump.h"

using namespace camproto;

namespace {

// Counts change notifications per test; TearDown removes the listener before the base TearDown
// removes every camera, so those removals are not counted.
class PlugTest : public SimCameraTest {
 protected:
  void SetUp() override {
    listener_ = usb().addChangeListener([this] { ++notified_; });
  }
  void TearDown() override {
    usb().removeChangeListener(listener_);
    SimCameraTest::TearDown();
  }
  int listener_ = 0;
  // Atomic because waitFor polls it while a notification may come from the camera's own unplug
  // during streaming.
  std::atomic<int> notified_{0};
};

// Checks cond before each 2 ms sleep, so an already true condition returns at once; returns false
// once kPatienceMs has passed without it.
bool waitFor(const std::function<bool()>& cond) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST_F(PlugTest, PlugAndUnplugRaiseTheChangeEvent) {
  // changeCount is a running total on the process-wide access object, so the test compares against
  // the value read at its start.
  std::uint64_t count = usb().changeCount();
  auto cam = plugCamera();
  EXPECT_EQ(usb().changeCount(), count + 1);
  EXPECT_EQ(notified_, 1);
  usb().simulated().plug(cam->serial());  // already plugged: no change
  EXPECT_EQ(notified_, 1);
  ASSERT_TRUE(usb().simulated().unplug(cam->serial()));
  EXPECT_EQ(usb().changeCount(), count + 2);
  EXPECT_EQ(notified_, 2);
  usb().removeChangeListener(listener_);
  usb().simulated().plug(cam->serial());
  EXPECT_EQ(notified_, 2) << "removed listeners are not called";
  // The plug still raises changeCount even though no listener is called.
  EXPECT_EQ(usb().changeCount(), count + 3);
}

TEST_F(PlugTest, UnplugFailsEverythingOnTheOpenDevice) {
  plugCamera();
  auto device = openCamera();
  ASSERT_NE(device, nullptr);
  UsbBulkInEndpoint* ep = device->bulkInEndpoint(kStreamEndpoint);
  // With every packet dropped, the transfer cannot complete on its own, so only the unplug can end
  // it.
  camera_->faults().dropPacketEvery = 1;  // keep the transfer pending
  std::vector<std::uint8_t> buffer(131072);
  auto transfer = ep->createTransfer(buffer.data(), buffer.size());
  ASSERT_TRUE(transfer->submit());

  // The unplug completes the pending transfer, so wait returns true, but finish reports failure;
  // resubmitting, register reads and alternate-setting changes all fail, and alternateSetting
  // reports 0xFF.
  ASSERT_TRUE(usb().simulated().unplug(camera_->serial()));
  ASSERT_TRUE(transfer->wait(1000));
  std::size_t received = 0;
  EXPECT_FALSE(transfer->finish(received));
  EXPECT_FALSE(transfer->submit());
  std::uint32_t v;
  EXPECT_FALSE(readRegister(*device, kRegVersionMajor, v));
  EXPECT_EQ(device->alternateSetting(), 0xFF);
  EXPECT_FALSE(device->selectAlternateSetting(0));

  // Plugged again, the old handle stays dead and a new open works.
  usb().simulated().plug(camera_->serial());
  // The old handle stays dead after the camera returns; only a fresh open reaches it.
  EXPECT_FALSE(readRegister(*device, kRegVersionMajor, v));
  auto fresh = openCamera();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(readRegister(*fresh, kRegVersionMajor, v));
  transfer.reset();
}

TEST_F(PlugTest, CameraUnplugsItselfAfterTheGivenNumberOfCaptures) {
  plugCamera();
  // readStream asks for ten captures but the camera leaves after three. The bytes are whole
  // packets with their headers, kCaptureBytes / kPacketPayload packets of kPacketSize each per
  // capture, times three.
  camera_->faults().unplugAfterCaptures = 3;
  auto device = openCamera();
  ASSERT_NE(device, nullptr);
  int before = notified_;
  StreamChunk chunk = readStream(*device, 131072, 10 * kCaptureBytes);
  EXPECT_EQ(chunk.bytes.size(), 3 * kCaptureBytes / kPacketPayload * kPacketSize);
  EXPECT_EQ(camera_->capturesSent(), 3u);
  EXPECT_FALSE(camera_->plugged());
  // The notification of the camera's own unplug may arrive after readStream returns, so it is
  // waited for.
  EXPECT_TRUE(waitFor([&] { return notified_ == before + 1; }));
  EXPECT_TRUE(usb().list({}).empty() || usb().list({}).back().serial != camera_->serial());
}

}  // namespace
