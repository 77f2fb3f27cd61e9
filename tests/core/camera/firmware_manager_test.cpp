// The camera's firmware manager against the simulated camera: the version
// its registers report, and an upgrade through to the restarted camera.

#include "core/camera/firmware_manager_vexa5u3mt9v022.h"
#include "core/device/firmware_manager.h"
#include "core/device/open_device.h"
#include "core/usb/sim/sim_memories.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/support/pump.h"

using DeviceInterfaces::FirmwareManagerImpl;
using DeviceInterfaces::FirmwareVersion;
using DeviceInterfaces::firmwareVersionText;

namespace {

class FirmwareManagerTest : public CameraTest {};

// Pumps until the version future is ready. On timeout the EXPECT records a failure and the
// function returns {-1, -1, -1, "?"}, which matches no expected version, so the caller's
// comparison fails as well rather than reading an unready future.
FirmwareVersion readVersion(FirmwareManagerImpl& firmware) {
  Future_<FirmwareVersion> v = firmware.version();
  EXPECT_TRUE(tickUntil([&] { return v.isReady(); }));
  return v.isReady() ? v.value() : FirmwareVersion{-1, -1, -1, "?"};
}

TEST_F(FirmwareManagerTest, ReportsTheVersionModelAndSupport) {
  ASSERT_TRUE(openReadyCamera());
  auto firmware = iface<FirmwareManagerImpl>();
  // The simulated camera's registers report version 1.2.0 with an empty suffix.
  EXPECT_EQ(readVersion(*firmware), (FirmwareVersion{1, 2, 0, ""}));
  EXPECT_EQ(firmware->model().value(), "vexa5u3mt9v022");
  EXPECT_TRUE(firmware->upgradeSupported().value());
}

TEST_F(FirmwareManagerTest, VersionTextFollowsTheSuffixRule) {
  // The suffix is appended after a hyphen only when it is non-empty, and each number is printed in
  // decimal without padding.
  EXPECT_EQ(firmwareVersionText({1, 4, 2, ""}), "1.4.2");
  EXPECT_EQ(firmwareVersionText({1, 4, 2, "beta"}), "1.4.2-beta");
  EXPECT_EQ(firmwareVersionText({10, 0, 255, ""}), "10.0.255");
  // A register read that failed leaves fewer than three values.
  EXPECT_EQ(FirmwareManagerImpl_vexa5u3mt9v022::versionFromValues({{0xCC0A, 1}}), (FirmwareVersion{0, 0, 0, ""}));
}

TEST_F(FirmwareManagerTest, AnUpgradeRestartsTheCameraWithTheNewVersion) {
  ASSERT_TRUE(openReadyCamera());
  auto message = makeValueFuture(std::string("Upgrading ..."));
  auto progress = makeValueFuture(0);
  auto status = makeValueFuture(0);
  // The upgrade writes its progress into the three futures. Status starts at 0, so any nonzero
  // value means the upgrade has finished, and 3 is the value expected on success.
  iface<FirmwareManagerImpl>()->upgrade(simFirmwareImage({1, 4, 2}, 150000), message, progress, status);
  ASSERT_TRUE(tickUntil([&] { return status.value() != 0; }, 20000));
  EXPECT_EQ(status.value(), 3);
  EXPECT_EQ(message.value(), "Successfully programmed firmware.");
  EXPECT_EQ(progress.value(), 100);

  // The restarted camera is a new device; it reports the version in flash.
  ASSERT_TRUE(tickUntil([&] { return !getInterface<FirmwareManagerImpl>(device()); })) << "the old device closes";
  // The restarted camera is opened again by the same path, as a fresh device rather than the one
  // closed above.
  Future_<DeviceRef> reopened = makeOpenDeviceFuture(makeValueFuture(path()));
  // The open future can be ready while still holding a null device, so both conditions are
  // checked.
  ASSERT_TRUE(tickUntil([&] { return reopened.isReady() && reopened.value(); }, 10000));
  auto firmware = getInterface<FirmwareManagerImpl>(reopened.value().get());
  ASSERT_TRUE(firmware);
  // Reporting 1.4.2 after the restart shows that the image reached flash, not just the old
  // device's state.
  EXPECT_EQ(readVersion(*firmware), (FirmwareVersion{1, 4, 2, ""}));
}

}  // namespace
