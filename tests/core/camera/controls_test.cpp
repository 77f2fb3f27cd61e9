// Sensor controls and properties, seen in the simulated sensors' registers.
#include <algorithm>
#include <iostream>
#include <set>

#include "core/async/clock.h"
#include "core/async/function_future.h"
#include "core/camera/image_sensor_controls_vexa5u3mt9v022.h"
#include "core/camera/pano_blending_switch.h"
#include "core/device/device_init.h"
#include "core/device/device_properties.h"
#include "core/device/eeprom.h"
#include "core/device/image_sensor_controls.h"
#include "core/device/image_stream.h"
#include "core/device/mfg_info.h"
#include "core/device/pano_calib.h"
#include "core/device/register_program_future.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/support/pump.h"

using namespace DeviceInterfaces;

namespace {

constexpr std::uint8_t kExposure = 0x0B;
constexpr std::uint8_t kGain = 0x35;
constexpr std::uint8_t kAuto = 0xAF;

class ControlsTest : public CameraTest {
 protected:
  // An opened camera with both automatic modes off (the sensors start with
  // them on, and they would move exposure and gain under the test).
  void SetUp() override {
    ASSERT_TRUE(openReadyCamera());
    controls_ = iface<ImageSensorControlsImpl>();
    ASSERT_TRUE(controls_);
    controls_->setExposureAuto(false);
    controls_->setGainAuto(false);
    ASSERT_TRUE(waitSensorRegister(kAuto, 0));
  }
  void TearDown() override {
    controls_.reset();
    CameraTest::TearDown();
  }

  // Values of the exposure write programs alive on the device now.
  std::vector<std::uint32_t> liveExposureWrites() {
    std::vector<std::uint32_t> values;
    for (RegisterProgramResponseFutureImpl* p : liveRegisterPrograms()) {
      if (p->device() != device()) continue;
      for (const RegisterCommand& c : p->commands())
        if (c.kind == RegisterCommand::Write && c.address == kExposure) values.push_back(c.value);
    }
    return values;
  }

  // Counts the completions of the device's live programs with `tag`.
  FutureHandle countRuns(const std::string& tag, int& runs) {
    std::vector<FutureHandle> programs;
    for (RegisterProgramResponseFutureImpl* p : liveRegisterPrograms())
      if (p->device() == device() && p->tag() == tag) programs.push_back(FutureHandle::share(p));
    EXPECT_EQ(programs.size(), 1u) << tag;
    if (programs.empty()) return FutureHandle();
    return functionFuture({programs.front()}, [&runs] { ++runs; }, false);
  }

  // Waits until the last change has had its refresh and every tagged read
  // is back, so that counting starts on a quiet device.
  bool waitQuiet() {
    auto* vexa = dynamic_cast<ImageSensorControls_vexa5u3mt9v022*>(controls_.get());
    EXPECT_TRUE(vexa);
    return vexa && tickUntil([&] {
      if (vexa->refreshPending()) return false;
      for (RegisterProgramResponseFutureImpl* p : liveRegisterPrograms())
        if (p->device() == device() && !p->tag().empty() && !p->isReady()) return false;
      return true;
    });
  }

  std::shared_ptr<ImageSensorControlsImpl> controls_;
};

TEST_F(ControlsTest, GainIsClampedAndExposureIsNot) {
  struct Case {
    bool gain;
    int set;
    int written;
  };
  for (const Case& c : {Case{true, 0, 1}, Case{true, -7, 1}, Case{true, 100, 64}, Case{true, 20, 20},
                        Case{false, 1000, 1000}, Case{false, 12, 12}}) {
    SCOPED_TRACE(c.set);
    if (c.gain) {
      controls_->setGain(c.set);
      EXPECT_TRUE(waitSensorRegister(kGain, c.written));
    } else {
      controls_->setExposure(c.set);
      EXPECT_TRUE(waitSensorRegister(kExposure, c.written));
    }
  }
}

TEST_F(ControlsTest, GainKeepsTheRegisterBitsAboveItsField) {
  for (int k = 0; k < 5; ++k) camera_->setSensorRegister(k, kGain, 0x85);
  auto gain = controls_->gain();
  ASSERT_TRUE(tickUntil([&] { return gain.isReady(); }));
  EXPECT_EQ(gain.value(), 5);
  controls_->setGain(100);
  EXPECT_TRUE(waitSensorRegister(kGain, 0x80 | 64));
  // Half a second after the change the getter follows.
  EXPECT_TRUE(tickUntil([&] { return gain.value() == 64; }));
}

TEST_F(ControlsTest, TenExposureWritesInOneTickRunAtMostTwoPrograms) {
  for (int v = 101; v <= 110; ++v) controls_->setExposure(v);
  std::set<std::uint32_t> seen;
  auto note = [&] {
    for (std::uint32_t v : liveExposureWrites()) seen.insert(v);
  };
  note();
  EXPECT_EQ(seen, std::set<std::uint32_t>({101}));
  EXPECT_TRUE(tickUntil([&] {
    note();
    return sensorRegister(kExposure) == 110;
  }));
  // No program wrote a value between the first and the last. (The last
  // program may start and finish between two looks, now that register
  // results are posted as soon as the camera answers.)
  for (std::uint32_t v : seen) EXPECT_TRUE(v == 101 || v == 110) << v;
}

TEST_F(ControlsTest, AutomaticModesAreMaskedWritesOfTheirOwnBits) {
  for (int k = 0; k < 5; ++k) camera_->setSensorRegister(k, kAuto, 0x10);
  auto exposureAuto = controls_->exposureAuto();
  auto gainAuto = controls_->gainAuto();
  struct Step {
    bool exposure;
    bool on;
    int reg;
  };
  for (const Step& s : {Step{true, true, 0x11}, Step{false, true, 0x13}, Step{true, false, 0x12},
                        Step{false, false, 0x10}}) {
    SCOPED_TRACE(s.reg);
    if (s.exposure)
      controls_->setExposureAuto(s.on);
    else
      controls_->setGainAuto(s.on);
    EXPECT_TRUE(waitSensorRegister(kAuto, s.reg));
    EXPECT_TRUE(tickUntil([&] {
      return exposureAuto.isReady() && gainAuto.isReady() && exposureAuto.value() == bool(s.reg & 1) &&
             gainAuto.value() == bool(s.reg & 2);
    }));
  }
}

TEST_F(ControlsTest, TaggedReadsRunAgainHalfASecondAfterTheLastChangeOnly) {
  auto exposure = controls_->exposure();
  auto gain = controls_->gain();
  auto exposureAuto = controls_->exposureAuto();
  auto gainAuto = controls_->gainAuto();
  ASSERT_TRUE(tickUntil([&] { return exposure.isReady() && gain.isReady() && exposureAuto.isReady() &&
                                     gainAuto.isReady(); }));
  ASSERT_TRUE(waitQuiet()) << "the automatic-mode writes of SetUp get their refresh";
  int runs[4] = {0, 0, 0, 0};
  FutureHandle counters[4] = {countRuns("exposure", runs[0]), countRuns("gain", runs[1]),
                              countRuns("auto_exposure", runs[2]), countRuns("auto_gain", runs[3])};
  tickFor(1100);
  EXPECT_EQ(std::vector<int>(runs, runs + 4), std::vector<int>(4, 0)) << "refreshed without a change";

  controls_->setExposure(300);
  const std::uint64_t changed = nowMicros();
  ASSERT_TRUE(tickUntil([&] { return std::all_of(runs, runs + 4, [](int r) { return r > 0; }); }));
  EXPECT_GE(nowMicros() - changed, 500000u);
  EXPECT_EQ(exposure.value(), 300);
  tickFor(1100);
  EXPECT_EQ(std::vector<int>(runs, runs + 4), std::vector<int>(4, 1));
}

class PropertiesTest : public ControlsTest {};

TEST_F(PropertiesTest, ElevenPropertiesThenEachSensorsOwnInOrder) {
  auto set = iface<DevicePropertiesImpl>()->properties();
  ASSERT_TRUE(set.isReady());
  std::vector<std::string> keys;
  for (const DeviceProperty& p : set.value().properties) {
    keys.push_back(p.key);
    EXPECT_EQ(p.device, path());
  }
  std::vector<std::string> expected{"exposure", "exposure_min", "exposure_max", "exposure_auto_supported",
                                    "exposure_auto", "gain", "gain_min", "gain_max", "gain_auto_supported",
                                    "gain_auto", "pano_blending_enabled"};
  for (int k = 1; k <= 5; ++k)
    for (const char* what : {"exposure", "gain"}) expected.push_back("sensor" + std::to_string(k) + "_" + what);
  EXPECT_EQ(keys, expected);
  const DevicePropertySet& s = set.value();
  EXPECT_EQ(s.find("exposure_min")->intValue.value(), 1);
  EXPECT_EQ(s.find("exposure_max")->intValue.value(), 480);
  EXPECT_EQ(s.find("gain_min")->intValue.value(), 1);
  EXPECT_EQ(s.find("gain_max")->intValue.value(), 64);
  EXPECT_TRUE(s.find("exposure_auto_supported")->flagValue.value());
  EXPECT_TRUE(s.find("gain_auto_supported")->flagValue.value());
  EXPECT_TRUE(tickUntil([&] { return s.find("exposure_auto")->flagValue.isReady(); }));
  EXPECT_FALSE(s.find("exposure_auto")->flagValue.value());
  EXPECT_TRUE(s.find("pano_blending_enabled")->flagValue == panoBlendingSwitch());
}

TEST_F(PropertiesTest, SettingExposureWritesTheSensorsAndGainReadsBackClamped) {
  auto set = iface<DevicePropertiesImpl>()->properties();
  const DevicePropertySet& s = set.value();
  auto readBack = controls_->exposure();
  ASSERT_TRUE(tickUntil([&] { return s.find("exposure")->intValue.isReady() && readBack.isReady(); }));

  const int before = readBack.value();
  s.find("exposure")->intValue.set(222);
  EXPECT_TRUE(waitSensorRegister(kExposure, 222));
  EXPECT_TRUE(tickUntil([&] { return readBack.value() == 222; }));
  std::cout << "\"exposure\" property set to 222: sensor register 0x0B of sensors 0..4 = " << sensorRegister(kExposure)
            << ", exposure read back " << before << " before the refresh, " << readBack.value() << " after" << std::endl;

  s.find("gain")->intValue.set(100);
  EXPECT_TRUE(waitSensorRegister(kGain, 64));
  EXPECT_TRUE(tickUntil([&] { return s.find("gain")->intValue.value() == 64; }));
}

TEST_F(PropertiesTest, ValuesTheCameraReportsAreNotWrittenBack) {
  auto set = iface<DevicePropertiesImpl>()->properties();
  const DevicePropertySet& s = set.value();
  ASSERT_TRUE(tickUntil([&] { return s.find("exposure")->intValue.isReady(); }));
  ASSERT_TRUE(waitQuiet());
  // A dark exposure with the automatic loop on: the loop moves the register
  // on its own from then on, and the property follows it.
  s.find("exposure")->intValue.set(20);
  s.find("exposure_auto")->flagValue.set(true);
  ASSERT_TRUE(waitSensorRegister(kAuto, 1));
  ASSERT_TRUE(tickUntil([&] { return sensorRegister(kExposure) > 20; }));
  // A write-back would show as a write program in flight and as a change
  // waiting for its refresh, at every read-back from here on.
  auto* vexa = dynamic_cast<ImageSensorControls_vexa5u3mt9v022*>(controls_.get());
  ASSERT_TRUE(vexa && waitQuiet());
  bool changed = false;
  std::set<std::uint32_t> written;
  tickUntil([&] {
    changed = changed || vexa->refreshPending();
    for (std::uint32_t v : liveExposureWrites()) written.insert(v);
    return false;
  }, 1600);
  EXPECT_FALSE(changed) << "a reported value was written back";
  EXPECT_TRUE(written.empty() || written == std::set<std::uint32_t>({20}));
  EXPECT_GT(s.find("exposure")->intValue.value(), 20) << "the property follows the automatic loop";
}

// Each sensor answers for itself; with an automatic mode on, every refresh
// reads them (and the common value) again without any change made here.
TEST_F(PropertiesTest, SensorsReportTheirOwnValuesAndFollowTheAutomaticLoop) {
  for (int k = 0; k < 5; ++k) {
    camera_->setSensorRegister(k, kExposure, std::uint16_t(100 + k));
    camera_->setSensorRegister(k, kGain, std::uint16_t(0x80 | (20 + k)));
  }
  auto set = iface<DevicePropertiesImpl>()->properties();
  const DevicePropertySet& s = set.value();
  auto value = [&](int k, const char* what) {
    const DeviceProperty* p = s.find(sensorKeyPrefix(k) + what);
    return p && p->intValue.isReady() ? p->intValue.value() : -1;
  };
  ASSERT_TRUE(tickUntil([&] {
    for (int k = 0; k < 5; ++k)
      if (value(k, "exposure") != 100 + k || value(k, "gain") != 20 + k) return false;
    return true;
  })) << value(4, "exposure") << " " << value(4, "gain");
  ASSERT_TRUE(waitQuiet());

  // Automatic gain on (it leaves exposure alone): exposures changed on the
  // sensors show without anything written from here.
  controls_->setGainAuto(true);
  ASSERT_TRUE(waitQuiet());
  camera_->setSensorRegister(3, kExposure, 333);
  camera_->setSensorRegister(0, kExposure, 300);
  EXPECT_TRUE(tickUntil([&] {
    return value(3, "exposure") == 333 && value(0, "exposure") == 300 && s.find("exposure")->intValue.value() == 300;
  }));
  // With the automatic modes off again, a change on the sensor stays unseen.
  controls_->setGainAuto(false);
  ASSERT_TRUE(waitQuiet());
  camera_->setSensorRegister(1, kExposure, 111);
  tickFor(1100);
  EXPECT_EQ(value(1, "exposure"), 101);
}

// A device of another type gets none of the camera model's interfaces.
class OtherDevice : public DeviceImpl {
 public:
  OtherDevice() : DeviceImpl("fx3-dev:0001") {}
  int beginRegisterRead(std::uint32_t) override { return 1; }
  bool pollRegisterRead(int, bool& ok, std::uint32_t&) override { return !(ok = false); }
  void cancelRegisterRead(int) override {}
  int beginRegisterWrite(std::uint32_t, std::uint32_t, std::uint32_t) override { return 1; }
  bool pollRegisterWrite(int, bool& ok) override { return !(ok = false); }
  void cancelRegisterWrite(int) override {}
};

TEST(CameraModelFactories, ServeOnlyTheCameraType) {
  DeviceRef other = DeviceRef::adopt(new OtherDevice);
  for (const std::string& name :
       {interfaceName<DeviceInitImpl>(), interfaceName<PanoCalibImpl>(), interfaceName<MfgInfoImpl>(),
        interfaceName<ImageSensorControlsImpl>(), interfaceName<DevicePropertiesImpl>(),
        interfaceName<ImageStreamImpl>()}) {
    EXPECT_FALSE(createInterface(other.get(), name)) << name;
  }
}

}  // namespace
