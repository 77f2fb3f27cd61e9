// Vendor control requests against the simulated camera: registers, sensor
// routing, EEPROM, flash and reboot.
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/usb/camera_protocol.h"
#include "core/usb/usb_ids.h"
#include "tests/core/usb/usb_test_support.h"
#include "tests/support/pump.h"

using namespace camproto;

namespace {

// Each test starts with a plugged simulated camera and an open handle in device_. A fatal failure
// in SetUp skips the test body.
class ControlTest : public SimCameraTest {
 protected:
  void SetUp() override {
    plugCamera();
    device_ = openCamera();
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    // The handle is dropped before the base fixture's teardown runs.
    device_.reset();
    SimCameraTest::TearDown();
  }
  std::uint32_t reg(std::uint32_t address) {
    // If the read fails, EXPECT_TRUE reports it, and this marker value keeps an untouched v from
    // passing as a real reading of 0.
    std::uint32_t v = 0xDEADBEEF;
    EXPECT_TRUE(readRegister(*device_, address, v));
    return v;
  }
  // Polls the erase status until it reads 0; false after 200 polls.
  bool eraseDone(std::uint16_t sector, int* busyPolls = nullptr) {
    // Each poll is a one-byte read of the erase request with the sector in wIndex. Any other
    // transfer length ends the wait with false. A nonzero status counts as busy and is polled
    // again 2 ms later, so the sleeping adds up to about 400 ms at most.
    for (int i = 0; i < 200; ++i) {
      std::uint8_t status = 0xEE;
      if (device_->controlIn(kReqFlashErase, 0, sector, &status, 1, 1000) != 1) return false;
      if (status == 0) return true;
      if (busyPolls) ++*busyPolls;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Erases the sectors `image` needs and writes it, as the host does.
  void program(std::vector<std::uint8_t> image) {
    // Ceiling division: with 65536-byte sectors, a 70000-byte image needs sectors 0 and 1. Each
    // erase is waited for before the next one starts, because the camera refuses a second erase
    // while one runs.
    for (std::uint16_t sector = 0; sector < (image.size() + kFlashSectorSize - 1) / kFlashSectorSize; ++sector) {
      ASSERT_EQ(device_->controlOut(kReqFlashErase, 1, sector, nullptr, 0, 1000), 0);
      ASSERT_TRUE(eraseDone(sector));
    }
    // Pads to whole 256-byte pages with 0xFF, the erased value, since wIndex addresses pages:
    // 70000 bytes become 70144.
    image.resize((image.size() + 255) / 256 * 256, 0xFF);
    // Chunks of at most 2048 bytes, each addressed by its page number offset / 256. For 70144
    // bytes the last chunk starts at 69632 (page 272) and is 512 bytes long.
    for (std::size_t offset = 0; offset < image.size(); offset += 2048) {
      std::size_t n = std::min<std::size_t>(2048, image.size() - offset);
      ASSERT_EQ(device_->controlOut(kReqFlashWrite, 0, std::uint16_t(offset / 256), &image[offset], n, 1000), int(n));
    }
  }
  // Restarts the camera and waits until it is back on the bus.
  void reboot() {
    ASSERT_TRUE(writeRegister(*device_, kRegReboot, 1));
    // The old handle no longer works after a reboot. It is dropped here and tests reopen with
    // openCamera.
    device_.reset();
    ASSERT_TRUE(tickUntil([&] { return camera_->plugged(); }));
  }
  std::unique_ptr<UsbDevice> device_;
};

TEST_F(ControlTest, SensorRegistersHoldTheMt9v022ResetValues) {
  // Sensor registers such as 0x0B are reached only through this routing and bus address. With
  // routing off, reads give 0xFFFF, as the next test shows.
  ASSERT_TRUE(writeRegister(*device_, kRegSensorRouting, kRoutingAllSensors));
  ASSERT_TRUE(writeRegister(*device_, kRegSensorBusAddress, kSensorBusAddress));
  EXPECT_EQ(reg(0x00), 0x1313u);
  EXPECT_EQ(reg(0x0B), 480u);
  EXPECT_EQ(reg(0x0D), 0x0300u);
  EXPECT_EQ(reg(0x35), 16u);
  EXPECT_EQ(reg(0xAF), 3u);
  // The firmware the simulated camera starts with reports version 1.2.0.
  EXPECT_EQ(reg(kRegVersionMajor), 1u);
  EXPECT_EQ(reg(kRegVersionMinor), 2u);
  EXPECT_EQ(reg(kRegVersionPatch), 0u);
}

TEST_F(ControlTest, RoutingDecidesWhichSensorsAWriteReaches) {
  struct Case {
    std::uint32_t routing, bus;
    std::vector<int> written;  // sensors that take the write
    std::uint32_t readBack;
  };
  // kRoutingFirstSensor + 3 selects sensor 3 alone. With routing off or no sensor at bus 0x90, the
  // write reaches nobody and a read returns 0xFFFF.
  const Case cases[] = {
      {kRoutingAllSensors, kSensorBusAddress, {0, 1, 2, 3, 4}, 300},
      {kRoutingFirstSensor + 3, kSensorBusAddress, {3}, 300},
      {kRoutingOff, kSensorBusAddress, {}, 0xFFFF},
      {kRoutingAllSensors, 0x90, {}, 0xFFFF},  // no sensor at that bus address
  };
  for (const Case& c : cases) {
    // Resets 0x0B to 480 on every sensor in the model itself, so one case's write does not carry
    // into the next.
    for (int k = 0; k < kSensorCount; ++k) camera_->setSensorRegister(k, 0x0B, 480);
    ASSERT_TRUE(writeRegister(*device_, kRegSensorRouting, c.routing));
    ASSERT_TRUE(writeRegister(*device_, kRegSensorBusAddress, c.bus));
    ASSERT_TRUE(writeRegister(*device_, 0x0B, 300));
    for (int k = 0; k < kSensorCount; ++k) {
      bool written = std::find(c.written.begin(), c.written.end(), k) != c.written.end();
      EXPECT_EQ(camera_->sensorRegister(k, 0x0B), written ? 300 : 480) << "routing " << c.routing << " sensor " << k;
    }
    EXPECT_EQ(reg(0x0B), c.readBack) << "routing " << c.routing;
  }
  // The chip version is read-only; the version registers ignore writes.
  ASSERT_TRUE(writeRegister(*device_, kRegSensorRouting, kRoutingAllSensors));
  // Routing is restored so the writes below do reach the sensors. The unchanged reads then show
  // the writes were ignored rather than unrouted.
  ASSERT_TRUE(writeRegister(*device_, kRegSensorBusAddress, kSensorBusAddress));
  ASSERT_TRUE(writeRegister(*device_, 0x00, 0x1234));
  ASSERT_TRUE(writeRegister(*device_, kRegVersionMajor, 9));
  EXPECT_EQ(reg(0x00), 0x1313u);
  EXPECT_EQ(reg(kRegVersionMajor), 1u);
}

TEST_F(ControlTest, MalformedRequestsStall) {
  // One byte over the limit, for the too-long flash write. Register transfers take 8 bytes, so the
  // 4- and 2-byte ones are short.
  std::uint8_t data[kMaxControlData + 1] = {};
  EXPECT_EQ(device_->controlOut(kReqRegisterWrite, 0, 0, data, 4, 1000), -1) << "short register write";
  EXPECT_EQ(device_->controlIn(kReqRegisterRead, 0, 0, data, 2, 1000), -1) << "short register read";
  EXPECT_EQ(device_->controlOut(kReqRegisterWrite, 1, 0, data, 8, 1000), -1) << "wValue must be 0";
  EXPECT_EQ(device_->controlIn(kReqRegisterWrite, 0, 0, data, 8, 1000), -1) << "wrong direction";
  EXPECT_EQ(device_->controlOut(0x42, 0, 0, data, 8, 1000), -1) << "unknown request";
  EXPECT_EQ(device_->controlOut(kReqFlashWrite, 0, 0, data, kMaxControlData + 1, 1000), -1) << "data too long";
  // Only alternate setting 0 exists. The stream endpoint is bulk with 1024-byte packets, and 0x82
  // is no endpoint.
  EXPECT_EQ(device_->alternateSetting(), 0);
  EXPECT_TRUE(device_->selectAlternateSetting(0));
  EXPECT_FALSE(device_->selectAlternateSetting(1));
  EXPECT_EQ(device_->bulkInEndpoint(0x82), nullptr);
  ASSERT_NE(device_->bulkInEndpoint(kStreamEndpoint), nullptr);
  EXPECT_EQ(device_->bulkInEndpoint(kStreamEndpoint)->maxPacketSize(), 1024);
  EXPECT_FALSE(device_->bulkInEndpoint(kStreamEndpoint)->isochronous());
}

TEST_F(ControlTest, FreshEepromHoldsTheNameAndAValidCalibrationOfTheSimulatedGeometry) {
  std::uint8_t bytes[kMfgNameSize + kCalibSize];
  // One read from offset 0 covers the name and the calibration record behind it.
  ASSERT_EQ(device_->controlIn(kReqEepromRead, 0, 0, bytes, sizeof bytes, 1000), int(sizeof bytes));
  // The name is a fixed prefix followed by the serial and ends in a NUL.
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes), ("Ardix " + camera_->serial()).c_str());
  const std::uint8_t* record = bytes + kCalibOffset;
  // Little-endian. The top byte is widened before the 24-bit shift so it cannot overflow int.
  auto u32 = [](const std::uint8_t* p) { return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24); };
  // Layout: magic at 0, zero at 4, then 32 bytes per preset holding (overlap, offset) pairs of 8
  // bytes per seam, and a CRC-32 of the first 104 bytes at 104. Preset 1's seam 2 overlap sits at
  // 8 + 32 + 16 = 56.
  EXPECT_EQ(u32(record), kCalibMagic);
  EXPECT_EQ(u32(record + 4), 0u);
  EXPECT_EQ(u32(record + 104), std::uint32_t(crc32(0L, record, 104)));
  const SimGeometry& g = camera_->geometry();
  for (int preset = 0; preset < kCalibPresets; ++preset) {
    for (int s = 0; s < kCalibSeams; ++s) {
      EXPECT_EQ(std::int32_t(u32(record + 8 + 32 * preset + 8 * s)), g.overlap[s]);
      EXPECT_EQ(std::int32_t(u32(record + 8 + 32 * preset + 8 * s + 4)), g.offset[s]);
    }
  }
  // Read from the model directly, since control reads are limited to one packet.
  std::vector<std::uint8_t> rest = camera_->eeprom(kCalibOffset + kCalibSize, 64);
  EXPECT_EQ(rest, std::vector<std::uint8_t>(64, 0xFF)) << "the rest is erased";
}

TEST_F(ControlTest, EepromTransfersAreLimitedToOneControlPacketAndPersist) {
  std::vector<std::uint8_t> in(600, 0), out(512);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::uint8_t(i * 7);
  EXPECT_EQ(device_->controlIn(kReqEepromRead, 0, 16, in.data(), 108, 1000), 108);
  // 512 bytes is the most one transfer carries.
  EXPECT_EQ(device_->controlIn(kReqEepromRead, 0, 0, in.data(), 513, 1000), -1) << "longer than a control packet";
  // A write of 2 bytes at 32767 runs past the end, while the single byte at 32767 reads, so 32767
  // is the last address.
  EXPECT_EQ(device_->controlOut(kReqEepromWrite, 0, 32767, out.data(), 2, 1000), -1) << "past the end";
  EXPECT_EQ(device_->controlIn(kReqEepromRead, 0, 32767, in.data(), 1, 1000), 1) << "last byte";
  ASSERT_EQ(device_->controlOut(kReqEepromWrite, 0, 1000, out.data(), 512, 1000), 512);
  ASSERT_EQ(device_->controlIn(kReqEepromRead, 0, 1000, in.data(), 512, 1000), 512);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));

  // A new camera object for the same serial (a restart) reads the file.
  std::string serial = camera_->serial();
  // The handle is dropped before the camera object it came from is removed.
  device_.reset();
  usb().simulated().remove(serial);
  camera_ = usb().simulated().plug(serial);
  ASSERT_NE(camera_.get(), nullptr);
  EXPECT_EQ(camera_->eeprom(1000, 512), out);
}

TEST_F(ControlTest, FlashEraseReportsBusyThenProgramsPages) {
  int busyPolls = 0;
  // Starts erasing sector 1 and returns at once. While the erase runs, writes and a second erase
  // are refused.
  ASSERT_EQ(device_->controlOut(kReqFlashErase, 1, 1, nullptr, 0, 1000), 0);
  std::vector<std::uint8_t> page(2048);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = std::uint8_t(i ^ 0x5A);
  EXPECT_EQ(device_->controlOut(kReqFlashWrite, 0, 256, page.data(), page.size(), 1000), -1) << "busy";
  EXPECT_EQ(device_->controlOut(kReqFlashErase, 1, 2, nullptr, 0, 1000), -1) << "one erase at a time";
  ASSERT_TRUE(eraseDone(1, &busyPolls));
  EXPECT_GE(busyPolls, 1);
  // Sector 1 spans bytes 65536 to 131071, all erased to 0xFF.
  EXPECT_EQ(camera_->flash(65536, 65536), std::vector<std::uint8_t>(65536, 0xFF));

  // wIndex counts 256-byte pages: page 256 is sector 1.
  ASSERT_EQ(device_->controlOut(kReqFlashWrite, 0, 256, page.data(), page.size(), 1000), 2048);
  EXPECT_EQ(camera_->flash(65536, 2048), page);
  // Programming over programmed cells can only clear bits.
  std::vector<std::uint8_t> second(2048, 0x0F);
  ASSERT_EQ(device_->controlOut(kReqFlashWrite, 0, 256, second.data(), second.size(), 1000), 2048);
  std::vector<std::uint8_t> merged = camera_->flash(65536, 2048);
  // Each byte ends as the AND of both writes.
  for (std::size_t i = 0; i < merged.size(); ++i) ASSERT_EQ(merged[i], page[i] & 0x0F) << i;

  // 16 sectors of 65536 bytes fill the 1 MB flash, and page 4096 starts at its end.
  EXPECT_EQ(device_->controlOut(kReqFlashErase, 1, 16, nullptr, 0, 1000), -1) << "no sector 16 in 1 MB";
  EXPECT_EQ(device_->controlOut(kReqFlashWrite, 0, 4096, page.data(), 1, 1000), -1) << "past the end";
}

TEST_F(ControlTest, StalledEraseStaysBusyUntilReleased) {
  // With stalled erases the status never reaches 0, even across five polls 10 ms apart. eraseDone
  // succeeds once the stall is released.
  camera_->faults().stallErases = true;
  ASSERT_EQ(device_->controlOut(kReqFlashErase, 1, 0, nullptr, 0, 1000), 0);
  std::uint8_t status = 0;
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(device_->controlIn(kReqFlashErase, 0, 0, &status, 1, 1000), 1);
    EXPECT_NE(status, 0);
  }
  camera_->faults().stallErases = false;
  EXPECT_TRUE(eraseDone(0));
}

TEST_F(ControlTest, FailedControlTransfersCountDownPerRequest) {
  // The count only runs down on transfers of kReqEepromRead: the register read in between passes
  // and leaves both failures for the EEPROM reads.
  camera_->faults().failControlRequest = kReqEepromRead;
  camera_->faults().failControlTransfers = 2;
  std::uint8_t b[4];
  std::uint32_t v;
  EXPECT_TRUE(readRegister(*device_, kRegVersionMajor, v)) << "other requests pass";
  EXPECT_EQ(device_->controlIn(kReqEepromRead, 0, 0, b, 4, 1000), -1);
  EXPECT_EQ(device_->controlIn(kReqEepromRead, 0, 0, b, 4, 1000), -1);
  EXPECT_EQ(device_->controlIn(kReqEepromRead, 0, 0, b, 4, 1000), 4);
  camera_->faults().failControlRequest = 0;
  // With no request named, the single failure falls on the next register read.
  camera_->faults().failControlTransfers = 1;
  EXPECT_FALSE(readRegister(*device_, kRegVersionMajor, v));
  EXPECT_TRUE(readRegister(*device_, kRegVersionMajor, v));
}

TEST_F(ControlTest, RebootComesBackWithTheVersionJustProgrammed) {
  // The new image is only in flash. The running firmware keeps the old version.
  ASSERT_NO_FATAL_FAILURE(program(simFirmwareImage({2, 5, 7}, 70000)));
  EXPECT_EQ(camera_->firmwareVersion(), (SimFirmwareVersion{1, 2, 0})) << "runs the old image until rebooted";
  std::uint64_t changes = usb().changeCount();
  ASSERT_TRUE(writeRegister(*device_, kRegReboot, 1));
  EXPECT_FALSE(camera_->plugged());
  // The unplug caused by the reboot shows up as a bus change.
  EXPECT_GT(usb().changeCount(), changes);
  std::uint32_t v;
  EXPECT_FALSE(readRegister(*device_, kRegVersionMajor, v)) << "the old handle is dead";

  // Waits up to kPatienceMs in 5 ms steps for the model to return.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (!camera_->plugged() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(camera_->plugged());
  EXPECT_FALSE(readRegister(*device_, kRegVersionMajor, v)) << "still dead after the camera came back";
  // Only a freshly opened handle reaches the rebooted camera.
  device_ = openCamera();
  ASSERT_NE(device_, nullptr);
  EXPECT_EQ(reg(kRegVersionMajor), 2u);
  EXPECT_EQ(reg(kRegVersionMinor), 5u);
  EXPECT_EQ(reg(kRegVersionPatch), 7u);
}

// A flash that does not hold a bootable image leaves the FX3 in its boot
// loader: the bare controller's identity, no camera requests, no version.
TEST_F(ControlTest, AnImageThatDoesNotVerifyDoesNotBoot) {
  std::vector<std::uint8_t> broken = simFirmwareImage({2, 5, 7}, 4096);
  broken[2000] ^= 0x01;  // a checksum mismatch
  ASSERT_NO_FATAL_FAILURE(program(broken));
  ASSERT_NO_FATAL_FAILURE(reboot());
  // The boot loader reports no firmware version and the boot loader's vendor and product IDs.
  EXPECT_FALSE(camera_->booted());
  EXPECT_EQ(camera_->firmwareVersion(), (SimFirmwareVersion{}));
  const UsbDeviceInfo info = camera_->info();
  EXPECT_EQ(info.vendorId, kCypressVendorId);
  EXPECT_EQ(info.productId, kFx3BootProductId);
  // The list is filtered by the camera's own IDs, so the serial must not appear.
  for (const UsbDeviceInfo& listed : usb().list({{kCameraVendorId, kVexa5ProductId}}))
    EXPECT_NE(listed.serial, camera_->serial()) << "not on the bus as a camera";
  device_ = openCamera();
  ASSERT_NE(device_, nullptr) << "the boot loader can be opened";
  std::uint32_t v;
  EXPECT_FALSE(readRegister(*device_, kRegVersionMajor, v));
  EXPECT_EQ(device_->bulkInEndpoint(kStreamEndpoint), nullptr);
  std::uint8_t status = 0;
  // The flash requests belong to the camera firmware, so the boot loader rejects them.
  EXPECT_LT(device_->controlIn(kReqFlashErase, 0, 0, &status, 1, 1000), 0);
  device_.reset();
}

}  // namespace
