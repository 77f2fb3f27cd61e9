// Listing and opening through the process-wide access object.
#include <atomic>

#include "core/usb/usb_ids.h"
#include "tests/core/usb/usb_test_support.h"

namespace {

using ListingTest = SimCameraTest;

bool listed(UsbAccess& usb, const std::vector<UsbId>& wanted, const std::string& serial, UsbDeviceInfo* out = nullptr) {
  for (const UsbDeviceInfo& info : usb.list(wanted)) {
    if (info.serial != serial) continue;
    if (out) *out = info;
    return true;
  }
  return false;
}

TEST_F(ListingTest, SimulatedCameraIsListedWithTheCameraIdentity) {
  auto cam = plugCamera();
  UsbDeviceInfo info;
  ASSERT_TRUE(listed(usb(), {{kCameraVendorId, kVexa5ProductId}}, cam->serial(), &info));
  EXPECT_EQ(info.vendorId, kCameraVendorId);
  EXPECT_EQ(info.productId, kVexa5ProductId);
  // Simulated devices use "sim:" plus the serial as their path, which is what lets the libusb test
  // below tell real paths from simulated ones by the "usb:" prefix.
  EXPECT_EQ(info.path, "sim:" + cam->serial());
  EXPECT_EQ(info.speed, UsbSpeed::Super);
  EXPECT_TRUE(listed(usb(), {}, cam->serial()));
  // Filtered out by other IDs (Cypress boot loader, the other camera model).
  EXPECT_FALSE(listed(usb(), {{kCypressVendorId, kFx3BootProductId}, {kCameraVendorId, kTernarProductId}},
                      cam->serial()));
  ASSERT_TRUE(usb().simulated().unplug(cam->serial()));
  EXPECT_FALSE(listed(usb(), {}, cam->serial()));
  EXPECT_FALSE(usb().simulated().unplug(cam->serial()));
}

TEST_F(ListingTest, LibusbBackendInitialisesAndListsOnlyRealDevices) {
  // No camera is attached to the build machines; whatever libusb lists is
  // a real bus path, never a simulated one.
  EXPECT_TRUE(usb().libusbAvailable());
  // rfind from position 0 returns 0 only when the path starts with "usb:", so this is a prefix
  // test.
  for (const UsbDeviceInfo& info : usb().list({}))
    EXPECT_EQ(info.path.rfind("usb:", 0), 0u) << info.path;
  // A made-up bus path with a serial that is not listed: open must return null rather than a
  // handle.
  UsbDeviceInfo ghost;
  ghost.vendorId = kCameraVendorId;
  ghost.productId = kVexa5ProductId;
  ghost.path = "usb:9-9.9";
  ghost.serial = "NONE";
  EXPECT_EQ(usb().open(ghost), nullptr);
}

TEST_F(ListingTest, DeviceOpensOncePerPlugAndDiesWithIt) {
  auto cam = plugCamera();
  auto first = openCamera();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->info(), cam->info());
  EXPECT_EQ(first->controlMaxPacketSize(), 512);
  // While the first handle lives it holds the claimed interface, so a second open returns null;
  // once it is reset, a new open succeeds.
  EXPECT_EQ(openCamera(), nullptr) << "interface already claimed";
  first.reset();
  auto second = openCamera();
  ASSERT_NE(second, nullptr);
  // Information naming a serial that is not plugged cannot be opened, even with the right vendor
  // and product IDs.
  UsbDeviceInfo stale = cam->info();
  stale.serial = "OTHER";
  stale.path = "sim:OTHER";
  EXPECT_EQ(usb().open(stale), nullptr);
}

TEST(SimBackendTest, PlugsTheSerialsOfTheEnvironmentListAndRefusesUnsafeOnes) {
  std::atomic<int> changes{0};
  SimBackend backend([&] { ++changes; });
  // Entries are trimmed, empty entries are skipped, the unsafe "../escape" is refused and the
  // repeated ENV0001 is plugged once, so two cameras arrive and the change callback runs twice.
  backend.plugList(" ENV0001 , ,ENV0002,../escape,ENV0001");
  auto devices = backend.list({});
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].serial, "ENV0001");
  EXPECT_EQ(devices[1].serial, "ENV0002");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(backend.camera("../escape"), nullptr);
  EXPECT_TRUE(backend.camera("ENV0001")->colour());
  EXPECT_FALSE(backend.camera("ENV0002")->colour());
  // Refused: empty, a space, a slash, "..", non-ASCII bytes, and 65 characters; letters, digits,
  // underscore and hyphen pass.
  for (const char* bad : {"", "a b", "x/y", "..", "\xC3\xA9"}) EXPECT_FALSE(simSerialValid(bad)) << bad;
  EXPECT_FALSE(simSerialValid(std::string(65, 'A')));
  EXPECT_TRUE(simSerialValid("Cam_01-A"));
}

}  // namespace
