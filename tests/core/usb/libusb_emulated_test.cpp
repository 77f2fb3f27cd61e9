// The libusb backend through an emulated camera on a umockdev bus: the
// path a real camera takes, with no simulated backend in the process.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/usb/camera_protocol.h"
#include "core/usb/usb_access.h"
#include "core/usb/usb_ids.h"
#include "tests/core/usb/emulation/emulated_camera.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"

namespace {

constexpr char kSerial[] = "EMU0002";

// Made before the first UsbAccess::instance(), so libusb scans the testbed.
EmulatedCamera& bus() {
  static EmulatedCamera camera(kSerial);
  return camera;
}

std::vector<UsbDeviceInfo> listCameras() { return UsbAccess::instance().list({{kCameraVendorId, kVexa5ProductId}}); }

class LibusbCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus().ok()) << "run under umockdev-wrapper";
    ASSERT_EQ(std::getenv("ARDIX_SIMCAM"), nullptr);
    bus().plug();
    ASSERT_TRUE(bus().waitSettled());
    ASSERT_TRUE(tickUntil([] { return listCameras().size() == 1; }));
  }
  void TearDown() override { bus().forget(); }
};

TEST_F(LibusbCameraTest, ListsOpensAndAnswersAVendorRequest) {
  std::vector<UsbDeviceInfo> cameras = listCameras();
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0].path, EmulatedCamera::kPath);
  EXPECT_EQ(cameras[0].serial, kSerial);
  EXPECT_EQ(cameras[0].speed, UsbSpeed::Super);

  std::unique_ptr<UsbDevice> device = UsbAccess::instance().open(cameras[0]);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->controlMaxPacketSize(), 512);
  EXPECT_EQ(device->alternateSetting(), 0);
  std::uint8_t select[8] = {0x00, 0xCC, 0, 0, 0x0A, 0xCC, 0, 0};  // read select := version major
  ASSERT_EQ(device->controlOut(camproto::kReqRegisterWrite, 0, 0, select, 8, 1000), 8);
  std::uint8_t value[4] = {};
  ASSERT_EQ(device->controlIn(camproto::kReqRegisterRead, 0, 0, value, 4, 1000), 4);
  EXPECT_EQ(value[0], bus().camera()->firmwareVersion().major);
}

// A serial that could not be read is asked again at the next listing, not
// kept empty for as long as the camera keeps its address.
TEST_F(LibusbCameraTest, AFailedSerialReadIsAskedAgain) {
  bus().unplug();
  ASSERT_TRUE(bus().waitSettled());
  ASSERT_TRUE(tickUntil([] { return listCameras().empty(); }));
  bus().busFaults().stallStringReads = 1;
  bus().plug();
  ASSERT_TRUE(bus().waitSettled());
  std::vector<UsbDeviceInfo> first;
  ASSERT_TRUE(tickUntil([&] {
    first = listCameras();
    return first.size() == 1;
  }));
  EXPECT_EQ(first[0].serial, "");
  EXPECT_EQ(bus().busFaults().given.load(), 1);
  EXPECT_EQ(listCameras().at(0).serial, kSerial);
}

// A transfer whose cancel does not end within the wait is left to libusb:
// when it ends at last, its completion must not reach the destroyed object.
TEST_F(LibusbCameraTest, ATransferThatWillNotEndIsFreedWhenItEnds) {
  std::unique_ptr<UsbDevice> device = UsbAccess::instance().open(listCameras().at(0));
  ASSERT_TRUE(device);
  UsbBulkInEndpoint* ep = device->bulkInEndpoint(camproto::kStreamEndpoint);
  ASSERT_TRUE(ep);
  // Outlives the transfer: the late completion still fills it.
  static std::vector<std::uint8_t> buffer(131072);
  EmulatedBusFaults& faults = bus().busFaults();
  faults.holdBulk = true;
  faults.ignoreDiscards = true;
  std::unique_ptr<UsbTransfer> transfer = ep->createTransfer(buffer.data(), buffer.size());
  ASSERT_TRUE(transfer->submit());
  {
    LogCapture log;
    transfer.reset();
    EXPECT_NE(log.text().find("did not end after cancel"), std::string::npos) << log.text();
  }
  EXPECT_GT(faults.given.load(), 0);
  const int reaped = faults.reaped.load();
  faults.ignoreDiscards = false;
  faults.holdBulk = false;
  ASSERT_TRUE(tickUntil([&] { return faults.reaped.load() > reaped; }));
  // The device works on: a new transfer on the same endpoint completes.
  faults.holdBulk = false;
  std::vector<std::uint8_t> next(131072);
  std::unique_ptr<UsbTransfer> again = ep->createTransfer(next.data(), next.size());
  ASSERT_TRUE(again->submit());
  ASSERT_TRUE(again->wait(kPatienceMs));
  std::size_t received = 0;
  EXPECT_TRUE(again->finish(received));
  EXPECT_GT(received, 0u);
}

}  // namespace
