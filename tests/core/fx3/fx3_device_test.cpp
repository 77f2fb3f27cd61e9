// The FX3 driver and device against simulated cameras behind the real USB
// layer: listing and hot-plug, opening, register transactions, firmware
// programming, EEPROM requests and the stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "core/async/value_future.h"
#include "core/device/device_init.h"
#include "core/device/device_interfaces.h"
#include "core/device/eeprom.h"
#include "core/device/enumerate_devices.h"
#include "core/device/open_device.h"
#include "core/device/register_program.h"
#include "core/fx3/fx3_control.h"
#include "core/fx3/fx3_device.h"
#include "core/fx3/fx3_driver.h"
#include "core/usb/sim/sim_memories.h"
#include "core/usb/usb_access.h"
#include "tests/core/fx3/sim_fixture.h"
#include "tests/support/pump.h"

namespace {

using FX3Device = SimCameraTest;

// A set-up that finishes when the test says so, for one camera only.
struct GatedInit : DeviceInterfaces::DeviceInitImpl {
  void init() override { ++inits; }
  bool ready() override {
    ++asked;
    return done;
  }
  static int inits;
  static int asked;
  static bool done;
};
int GatedInit::inits = 0;
int GatedInit::asked = 0;
bool GatedInit::done = false;
const char kGatedPath[] = "vexa5u3mt9v022:SIMIN1";
const InterfaceFactoryRegistration<DeviceInterfaces::DeviceInitImpl> gatedInit([](DeviceImpl* d) {
  return d->name() == kGatedPath ? new GatedInit : nullptr;
});

TEST_F(FX3Device, ListingFollowsPlugAndUnplugAndAReplugOpensAnew) {
  const std::string path = "vexa5u3mt9v022:SIMHP1";
  Future_<std::vector<std::string>> list = makeEnumerateDevicesFuture();
  ASSERT_TRUE(tickUntil([&] { return list.isReady(); }));
  EXPECT_FALSE(listed(list, path));

  std::shared_ptr<SimCamera> camera = plug("SIMHP1");
  ASSERT_TRUE(tickUntil([&] { return listed(list, path); }));
  DeviceRef device = open(path);
  ASSERT_TRUE(device);
  FX3DeviceImpl* fx3 = asFX3Device(device.get());
  ASSERT_TRUE(fx3);
  {
    FrameCollector frames(device);
    ASSERT_TRUE(tickUntil([&] { return frames.count >= 3; }));
    EXPECT_EQ(frames.last.source, path);
    EXPECT_EQ(frames.last.stream_uid, fx3->streamUid());
  }

  // The camera leaves from its own stream thread: the event reaches the
  // driver from there and the path leaves the list without anyone asking.
  camera->faults().unplugAfterCaptures = 1;
  ASSERT_TRUE(tickUntil([&] { return !listed(list, path); }));
  // Disconnected: the I/O thread has been joined and the USB device closed.
  EXPECT_FALSE(fx3->connected());
  // A program on the closed device still completes, reading nothing.
  EXPECT_EQ(run(device, "r0xcc0a;w0xcc02=1"), (RegisterValues{{0xCC0A, 0}}));

  sim().plug("SIMHP1");
  ASSERT_TRUE(tickUntil([&] { return listed(list, path); }));
  DeviceRef again = open(path);
  ASSERT_TRUE(again);
  EXPECT_NE(again.get(), device.get());
  FrameCollector frames(again);
  ASSERT_TRUE(tickUntil([&] { return frames.count >= 2; }));
  EXPECT_NE(frames.last.stream_uid, fx3->streamUid());
}

// A listing that fails says nothing about what is plugged: the cameras
// listed (and open) stay, and the next listing that works brings news.
TEST_F(FX3Device, AFailedListingIsNoUnplug) {
  const std::string path = "vexa5u3mt9v022:SIMLF1", other = "vexa5u3mt9v022:SIMLF2";
  Future_<std::vector<std::string>> list = makeEnumerateDevicesFuture();
  plug("SIMLF1");
  ASSERT_TRUE(tickUntil([&] { return listed(list, path); }));
  DeviceRef device = open(path);
  ASSERT_TRUE(device);
  sim().failListings(3);
  plug("SIMLF2");  // the change makes the driver list again, and again
  ASSERT_TRUE(tickUntil([&] { return listed(list, other); }));
  EXPECT_TRUE(listed(list, path));
  EXPECT_TRUE(asFX3Device(device.get())->connected());
  EXPECT_EQ(open(path).get(), device.get());
}

TEST_F(FX3Device, OpenStartedBeforeThePlugSucceedsAtTheNextRetry) {
  const std::string path = "vexa5u3mt9v022:SIMOP1";
  FX3Driver& driver = FX3Driver::instance();
  const int before = driver.failedOpens();
  Future_<DeviceRef> opened = makeOpenDeviceFuture(makeValueFuture<std::string>(path));
  ASSERT_TRUE(tickUntil([&] { return driver.failedOpens() > before; }));
  plug("SIMOP1");
  const int failed = driver.failedOpens();
  ASSERT_TRUE(tickUntil([&] { return opened.isReady() && opened.value(); }));
  EXPECT_EQ(driver.failedOpens(), failed);
  EXPECT_EQ(opened.value()->name(), path);
}

TEST_F(FX3Device, RegisterTransactionsReachTheSensors) {
  std::shared_ptr<SimCamera> camera = plug("SIMRG1");
  DeviceRef device = open("vexa5u3mt9v022:SIMRG1");
  ASSERT_TRUE(device);
  for (int k = 0; k < 5; ++k) camera->setSensorRegister(k, 0x35, 0x1234);

  // Masked write: (0x1234 AND NOT 127) OR 64, on every sensor.
  run(device, "w0xcc02=1;w0xcc01=0xb8;W0x35(127)=64");
  for (int k = 0; k < 5; ++k) EXPECT_EQ(camera->sensorRegister(k, 0x35), 0x1240) << k;

  // A plain write goes out without a read: the read-select register keeps
  // what it was set to. A masked write reads first and so selects.
  run(device, "w0xcc00=0x77;w0xcc02=1;w0xcc01=0xb8;w0x0b=300");
  EXPECT_EQ(camera->firmwareRegister(0xCC00), 0x77u);
  EXPECT_EQ(camera->sensorRegister(0, 0x0B), 300);
  run(device, "W0x0b(0xff)=0x10");
  EXPECT_EQ(camera->firmwareRegister(0xCC00), 0x0Bu);
  EXPECT_EQ(camera->sensorRegister(3, 0x0B), 0x110);

  EXPECT_EQ(run(device, "r0x0b;r0xcc0a"), (RegisterValues{{0x0B, 0x110}, {0xCC0A, 1}}));

  // A stalled control transfer fails its transaction only: the program
  // completes (the value reads as 0) and the next one works.
  camera->faults().failControlRequest = 0xC1;
  camera->faults().failControlTransfers = 1;
  EXPECT_EQ(run(device, "r0xcc0a"), (RegisterValues{{0xCC0A, 0}}));
  EXPECT_EQ(run(device, "r0xcc0a"), (RegisterValues{{0xCC0A, 1}}));
}

struct FirmwareTargets {
  ValueFuture_<std::string> message = makeValueFuture<std::string>();
  ValueFuture_<int> progress = makeValueFuture<int>();
  ValueFuture_<int> status = makeValueFuture<int>();
  std::vector<int> progressSeen;

  FirmwareTargets() {
    progress.impl()->setChangeCallback(
        makeDispatch1<void, const int&>([this](const int& p) { progressSeen.push_back(p); }));
  }
  void start(const DeviceRef& device, const std::vector<std::uint8_t>& image) {
    device->upgradeFirmware(image, message, progress, status);
  }
  bool statusIs(int s) const { return status.isReady() && status.value() == s; }
};

TEST_F(FX3Device, FirmwareImageIsErasedWrittenAndBootedInto) {
  std::shared_ptr<SimCamera> camera = plug("SIMFW1");
  DeviceRef device = open("vexa5u3mt9v022:SIMFW1");
  ASSERT_TRUE(device);
  const std::vector<std::uint8_t> image = simFirmwareImage({2, 3, 4}, 70000);
  FirmwareTargets job;
  job.start(device, image);
  ASSERT_TRUE(tickUntil([&] { return job.statusIs(3); }));
  EXPECT_EQ(job.message.value(), "Successfully programmed firmware.");

  // 35 chunks of 2048 bytes (70144 after rounding up to pages), with the
  // progress before each, then 100.
  ASSERT_EQ(job.progressSeen.size(), 36u);
  EXPECT_EQ(std::vector<int>(job.progressSeen.begin(), job.progressSeen.begin() + 4), (std::vector<int>{0, 2, 5, 8}));
  EXPECT_EQ(job.progressSeen[34], 99);
  EXPECT_EQ(job.progressSeen[35], 100);

  EXPECT_EQ(camera->flash(0, image.size()), image);
  EXPECT_EQ(camera->flash(70000, 144), std::vector<std::uint8_t>(144, 0xFF));
  // The write to 0xCC20 restarted the camera from the new image.
  ASSERT_TRUE(tickUntil([&] { return camera->plugged() && camera->firmwareVersion() == SimFirmwareVersion{2, 3, 4}; }));
}

TEST_F(FX3Device, EraseThatNeverEndsFailsAfterItsTimeLimit) {
  std::shared_ptr<SimCamera> camera = plug("SIMFW2");
  DeviceRef device = open("vexa5u3mt9v022:SIMFW2");
  ASSERT_TRUE(device);
  camera->faults().stallErases = true;
  asFX3Device(device.get())->setFirmwareTiming({1, 100});
  FirmwareTargets job;
  job.start(device, simFirmwareImage({2, 0, 0}, 70000));
  ASSERT_TRUE(tickUntil([&] { return job.statusIs(1); }));
  EXPECT_EQ(job.message.value(), "Failed to program Firmware (1) ...");
  EXPECT_EQ(job.progressSeen, std::vector<int>{0});
  // Nothing was written; the camera streams on.
  EXPECT_EQ(camera->firmwareVersion(), kSimFactoryFirmware);
  FrameCollector frames(device);
  EXPECT_TRUE(tickUntil([&] { return frames.count >= 2; }));
}

TEST_F(FX3Device, CameraVanishingDuringTheEraseFailsTheJob) {
  std::shared_ptr<SimCamera> camera = plug("SIMFW3");
  DeviceRef device = open("vexa5u3mt9v022:SIMFW3");
  ASSERT_TRUE(device);
  camera->faults().stallErases = true;  // the job waits in the erase
  FirmwareTargets job;
  job.start(device, simFirmwareImage({2, 0, 0}, 70000));
  ASSERT_TRUE(tickUntil([&] { return job.statusIs(0) && job.message.value() == "Upgrading firmware ..."; }));
  camera->unplug();
  ASSERT_TRUE(tickUntil([&] { return job.statusIs(1); }));
  EXPECT_EQ(job.message.value(), "Failed to program Firmware (1) ...");
  EXPECT_TRUE(tickUntil([&] { return !asFX3Device(device.get())->connected(); }));
}

TEST(FX3EEPromChunks, AtMostOneControlPacketEach) {
  struct Case {
    long offset;
    std::size_t length;
    int packet;
    std::vector<std::pair<std::uint16_t, std::size_t>> chunks;  // wIndex, length
  };
  for (const Case& c : {Case{16, 108, 512, {{16, 108}}},  // the calibration record: one request
                        Case{100, 1200, 512, {{100, 512}, {612, 512}, {1124, 176}}},
                        Case{0, 1024, 512, {{0, 512}, {512, 512}}},
                        Case{0, 0, 512, {}},
                        Case{0, 20, 0, {{0, 8}, {8, 8}, {16, 4}}},  // no packet size reported
                        Case{65500, 100, 512, {}},                  // beyond the 16-bit wIndex
                        Case{-1, 10, 512, {}}}) {
    SCOPED_TRACE(c.offset);
    std::vector<std::pair<std::uint16_t, std::size_t>> got;
    std::size_t expectedStart = 0;
    for (const FX3Chunk& k : fx3EEPromChunks(c.offset, c.length, c.packet)) {
      got.emplace_back(k.index, k.length);
      EXPECT_EQ(k.dataOffset, expectedStart);
      expectedStart += k.length;
    }
    EXPECT_EQ(got, c.chunks);
  }
}

TEST_F(FX3Device, EEPromReadsAndWritesInControlPacketChunks) {
  std::shared_ptr<SimCamera> camera = plug("SIMEE1");
  DeviceRef device = open("vexa5u3mt9v022:SIMEE1");
  ASSERT_TRUE(device);
  std::shared_ptr<DeviceInterfaces::EEPromImpl> eeprom = getInterface<DeviceInterfaces::EEPromImpl>(device.get());
  ASSERT_TRUE(eeprom);
  EXPECT_EQ(eeprom->size().value(), 32768);
  auto readNow = [&](int offset, int length) {
    Future_<std::vector<std::uint8_t>> bytes = eeprom->read(offset, length);
    EXPECT_TRUE(tickUntil([&] { return bytes.isReady(); }));
    return bytes.value();
  };

  // The calibration record, with its CRC-32 over the first 104 bytes.
  const std::vector<std::uint8_t> record = readNow(16, 108);
  ASSERT_EQ(record.size(), 108u);
  EXPECT_EQ(record, camera->eeprom(16, 108));
  std::uint32_t stored = 0;
  std::memcpy(&stored, record.data() + 104, 4);
  EXPECT_EQ(crc32(0, record.data(), 104), stored);

  // More than a control packet: the camera refuses larger requests, so
  // these only work in chunks.
  EXPECT_EQ(readNow(100, 1200), camera->eeprom(100, 1200));
  std::vector<std::uint8_t> pattern(1000);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = std::uint8_t(i * 7 + 1);
  eeprom->write(2000, pattern.data(), int(pattern.size()));
  EXPECT_EQ(readNow(2000, 1000), pattern);  // queued after the write
  EXPECT_EQ(camera->eeprom(2000, 1000), pattern);

  // Past the end the camera refuses: the read comes back short.
  EXPECT_TRUE(readNow(32700, 200).empty());
  // A failed transfer ends the read where it failed.
  camera->faults().failControlRequest = 0xC6;
  camera->faults().failControlTransfers = 1;
  EXPECT_TRUE(readNow(0, 16).empty());
}

TEST_F(FX3Device, OtherDeviceTypesHaveNoInterfaces) {
  plug("SIMDV1");
  UsbAccess& usb = UsbAccess::instance();
  std::unique_ptr<UsbDevice> opened;
  for (const UsbDeviceInfo& info : usb.list())
    if (info.serial == "SIMDV1") opened = usb.open(info);
  ASSERT_TRUE(opened);
  DeviceRef device = DeviceRef::adopt(new FX3DeviceImpl("fx3-dev:SIMDV1", std::move(opened)));
  ASSERT_FALSE(listInterfaceNames().empty());
  for (const std::string& name : listInterfaceNames()) EXPECT_EQ(device->getInterface(name), nullptr) << name;
}

TEST_F(FX3Device, FramesWaitForTheDeviceSetUp) {
  std::shared_ptr<SimCamera> camera = plug("SIMIN1");
  DeviceRef device = open(kGatedPath);
  ASSERT_TRUE(device);
  EXPECT_EQ(GatedInit::inits, 1);
  FrameCollector frames(device);
  // Captures arrive and services pass, but nothing is delivered.
  const std::uint64_t sent = camera->capturesSent();
  ASSERT_TRUE(tickUntil([&] { return camera->capturesSent() >= sent + 5 && GatedInit::asked >= 5; }));
  EXPECT_EQ(frames.count, 0);
  // Captures up to this number may have started before the set-up ended:
  // taken with the sensors as they were, they are never delivered.
  const std::uint64_t inFlight = camera->capturesSent();
  GatedInit::done = true;
  EXPECT_TRUE(tickUntil([&] { return frames.count >= 2; }));
  EXPECT_GT(std::uint64_t(frames.first.index), inFlight);
  // The device's interfaces go with its connection.
  std::weak_ptr<DeviceInterfaceImpl> init = device->getInterface(interfaceName<DeviceInterfaces::DeviceInitImpl>());
  EXPECT_FALSE(init.expired());
  asFX3Device(device.get())->disconnect();
  EXPECT_TRUE(init.expired());
}

TEST_F(FX3Device, FramesEepromAndRegisterResultsComeByPostNotByTheStep) {
  std::shared_ptr<SimCamera> camera = plug("SIMPO1");
  DeviceRef device = open("vexa5u3mt9v022:SIMPO1");
  ASSERT_TRUE(device);
  FrameCollector frames(device);
  ASSERT_TRUE(tickUntil([&] { return frames.count >= 1; }));  // the set-up is done

  // From here on no application step runs: only what the I/O thread posts.
  const int seen = frames.count;
  EXPECT_TRUE(postsUntil([&] { return frames.count >= seen + 3; }));
  Future_<RegisterValues> program = device->runRegisterProgram(parseRegisterProgram("r0xcc0a;r0xcc0b"));
  ASSERT_TRUE(postsUntil([&] { return program.isReady(); }));
  EXPECT_EQ(program.value(), (RegisterValues{{0xCC0A, 1}, {0xCC0B, 2}}));
  bool read = false;
  asFX3Device(device.get())->queueEEPromRead(
      0, 16, makeDispatch1<void, const std::vector<std::uint8_t>&>([&](const std::vector<std::uint8_t>& data) {
    read = data.size() == 16;
  }));
  EXPECT_TRUE(postsUntil([&] { return read; }));
}

TEST_F(FX3Device, FramesHoldWhatTheCameraRendered) {
  std::shared_ptr<SimCamera> camera = plug("SIMST2");
  camera->faults().freezeScene = true;
  DeviceRef device = open("vexa5u3mt9v022:SIMST2");
  ASSERT_TRUE(device);
  FrameCollector frames(device);
  // Frames that were on their way when the stream started may be partial.
  ASSERT_TRUE(tickUntil([&] { return frames.count >= 4; }));
  std::vector<std::uint8_t> rendered(camproto::kCaptureBytes);
  camera->renderCapture(0, rendered.data());
  ImageFrame frame = frames.last;
  ASSERT_EQ(frame.image.height(), 2400);
  // Every byte but the first packet's place, which no packet fills.
  EXPECT_EQ(std::memcmp(frame.image.plane(0) + 512, rendered.data() + 512, rendered.size() - 512), 0);
  EXPECT_EQ(frame.image.regions().size(), 5u);
  EXPECT_EQ(asFX3Device(device.get())->packetsPerTransfer(), 128);
  EXPECT_EQ(asFX3Device(device.get())->transferLength(), 131072u);
}

}  // namespace
