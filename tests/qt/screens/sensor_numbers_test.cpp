// The sensor controls' numbers in the program's window with a simulated
// camera: typed milliseconds and dB become the sensors' register values, and
// with "Auto" on the fields follow what the camera chose, per sensor too.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "core/camera/sensor_units.h"
#include "core/usb/sim/sim_camera.h"
#include "qt/sensor_controls/device_properties_widget.h"
#include "tests/qt/screens/pano_screen_fixture.h"
#include "tests/support/qt_pump.h"

namespace {

const std::string kColour = "vexa5u3mt9v022:SIM0001";
constexpr std::uint8_t kExposure = 0x0B, kGain = 0x35, kAuto = 0xAF;

void type(QSpinBox* box, const char* text) {
  box->findChild<QLineEdit*>()->selectAll();
  QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Return);
}

TEST_F(PanoScreenTest, TypedValuesSetTheSensorsAndAutoFollowsTheCamera) {
  auto camera = plug("SIM0001");
  start();
  ASSERT_TRUE(choose(kColour));
  ASSERT_TRUE(waitForPicture(kColour));
  auto* button = child<QPushButton>("controls_button");
  button->click();
  auto* popup = button->findChild<DevicePropertiesWidget*>();
  ASSERT_TRUE(popup && popup->isVisible());
  auto* exposure = popup->findChild<QSpinBox*>("exposure_spinbox");
  auto* exposureSlider = popup->findChild<QSlider*>("exposure_slider");
  auto* gain = popup->findChild<QSpinBox*>("gain_spinbox");
  auto* autoExposure = popup->findChild<QCheckBox*>("auto_exposure_checkbox");
  auto* autoGain = popup->findChild<QCheckBox*>("auto_gain_checkbox");
  ASSERT_TRUE(exposure && exposureSlider && gain && autoExposure && autoGain);
  auto onAllSensors = [&](std::uint8_t reg, int mask, int value) {
    for (int k = 0; k < 5; ++k)
      if ((camera->sensorRegister(k, reg) & mask) != value) return false;
    return true;
  };

  // The sensors start with both automatic modes on.
  ASSERT_TRUE(pumpUntil([&] { return autoExposure->isChecked() && autoGain->isChecked(); }));
  EXPECT_FALSE(exposure->isEnabled());
  autoExposure->click();
  autoGain->click();
  ASSERT_TRUE(pumpUntil([&] { return onAllSensors(kAuto, 3, 0); }));
  ASSERT_TRUE(exposure->isEnabled() && gain->isEnabled());

  struct Case {
    QSpinBox* box;
    const char* typed;
    std::uint8_t reg;
    int value;
    const char* shown;
  };
  const Case cases[] = {
      {exposure, "10", kExposure, 315, "9.996 ms"},   // 315 rows of 31.73 us
      {exposure, "100 ms", kExposure, 480, "15.232 ms"},  // clamped to the longest
      {exposure, "0.01", kExposure, 1, "0.032 ms"},   // clamped to one row
      {gain, "2x", kGain, 32, "6.02 dB"},
      {gain, "3.5", kGain, 24, "3.52 dB"},
      {gain, "40 dB", kGain, 64, "12.04 dB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    type(c.box, c.typed);
    EXPECT_TRUE(pumpUntil([&] { return onAllSensors(c.reg, 0x7FFF, c.value); }));
    EXPECT_EQ(c.box->text(), c.shown);
    EXPECT_EQ(c.box->value(), c.value);
  }
  EXPECT_EQ(exposureSlider->value(), 1) << "the slider moves with the field";
  // Text that is no number leaves everything as it was.
  type(exposure, "abc");
  EXPECT_EQ(exposure->text(), "0.032 ms");
  pumpFor(700);
  EXPECT_TRUE(onAllSensors(kExposure, 0x7FFF, 1));

  // The camera chooses: the fields turn read-only and show the values the
  // sensors took, the common one and each sensor's own.
  type(exposure, "15");
  ASSERT_TRUE(pumpUntil([&] { return onAllSensors(kExposure, 0x7FFF, 473); }));
  autoExposure->click();
  EXPECT_FALSE(exposure->isEnabled());
  auto perSensor = [&](int k) {
    auto* label = popup->findChild<QLabel*>(QString("sensor%1_exposure_value").arg(k + 1));
    return label ? label->text().toStdString() : std::string("missing");
  };
  EXPECT_TRUE(pumpUntil([&] {
    const int chosen = camera->sensorRegister(0, kExposure);
    if (chosen == 473 || exposure->value() != chosen) return false;
    for (int k = 0; k < 5; ++k)
      if (perSensor(k) != sensor_units::exposureText(camera->sensorRegister(k, kExposure))) return false;
    return true;
  })) << exposure->value() << " " << perSensor(0) << " " << camera->sensorRegister(0, kExposure);
  auto* gainRow = popup->findChild<QLabel*>("sensor5_gain_value");
  ASSERT_TRUE(gainRow);
  EXPECT_EQ(gainRow->text(), "12.04 dB (\u00D74.00)") << "each sensor shows its gain too";
}

}  // namespace
