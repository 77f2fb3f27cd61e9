// The manufacturing name in the simulated camera's EEPROM.
#include "core/device/mfg_info.h"
#include "core/usb/sim/sim_memories.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/support/pump.h"

using DeviceInterfaces::MfgInfoImpl;

namespace {

class MfgInfoTest : public CameraTest {
 protected:
  // Waits until the name future shows `expected`.
  bool nameBecomes(const Future_<std::string>& name, const std::string& expected) {
    // The name future can change several times, for example after a setName. This waits for a
    // ready value equal to `expected` and returns false if that never happens before the timeout.
    return tickUntil([&] { return name.isReady() && name.value() == expected; });
  }
};

TEST_F(MfgInfoTest, ReadsTheFactoryName) {
  ASSERT_TRUE(openReadyCamera());
  auto name = iface<MfgInfoImpl>()->name();
  // The simulated camera derives its factory name from its serial.
  EXPECT_TRUE(nameBecomes(name, simManufacturingName(camera_->serial())));
}

TEST_F(MfgInfoTest, ErasedNameFieldReadsAsQuestionMarks) {
  // Bytes 0 to 15 set to 0xFF, the erased state of the name field.
  plugCamera()->setEeprom(0, std::vector<std::uint8_t>(16, 0xFF));
  ASSERT_TRUE(openCamera());
  auto name = iface<MfgInfoImpl>()->name();
  EXPECT_TRUE(nameBecomes(name, "???"));
}

TEST_F(MfgInfoTest, NineCharactersWriteTheNameAndItsNul) {
  plugCamera()->setEeprom(0, std::vector<std::uint8_t>(16, 0xAA));
  ASSERT_TRUE(openCamera());
  auto info = iface<MfgInfoImpl>();
  auto name = info->name();
  ASSERT_TRUE(nameBecomes(name, "???"));
  // Nine characters plus the NUL fill 10 bytes. The other six must keep their 0xAA.
  info->setName("Pano-0042");
  EXPECT_TRUE(nameBecomes(name, "Pano-0042"));
  std::vector<std::uint8_t> field = {'P', 'a', 'n', 'o', '-', '0', '0', '4', '2', 0};
  field.resize(16, 0xAA);
  EXPECT_EQ(camera_->eeprom(0, 16), field);
}

TEST_F(MfgInfoTest, LongNamesAreCutBeforeTheCalibrationRecord) {
  // Both a 16-character name and a much longer one are cut to 15 characters, leaving room for the
  // NUL in the 16-byte field.
  for (const std::string longName : {"ABCDEFGHIJKLMNOP", "a name far longer than the sixteen bytes of its field"}) {
    SCOPED_TRACE(longName);
    plugCamera();
    // The calibration record after the name field, snapshotted before the write and compared
    // afterwards.
    const auto record = camera_->eeprom(16, 108);
    ASSERT_TRUE(openCamera());
    {
      auto info = iface<MfgInfoImpl>();
      auto name = info->name();
      info->setName(longName);
      EXPECT_TRUE(nameBecomes(name, longName.substr(0, 15)));
    }
    EXPECT_EQ(camera_->eeprom(16, 108), record);
    // Each pass tears down so the next pass plugs in a fresh camera.
    TearDown();
  }
}

}  // namespace
