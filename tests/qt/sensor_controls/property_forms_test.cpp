// Property forms: which form a set gets, how the camera's form binds to the
// properties, and when the popup rebuilds its form.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTest>

#include "core/async/value_future.h"
#include "qt/sensor_controls/device_properties_widget.h"
#include "qt/sensor_controls/device_property_ui.h"
#include "qt/sensor_controls/vexa_device_property_ui.h"
#include "tests/qt/sensor_controls/property_set.h"
#include "tests/support/qt_pump.h"

using DeviceInterfaces::DevicePropertySet;

namespace {

// Two devices with names of the same form, so that joined sets hold two devices that carry the
// same eleven keys.
const char kCam[] = "vexa5u3mt9v022:SIM0001";
const char kCam2[] = "vexa5u3mt9v022:SIM0002";

// VexaDevicePropertyUI::score is checked against sets built by cameraSet. Only sets in which every
// device has all eleven keys score 1; dropping one key from any device, an empty set, or a lone
// key gives 0.
TEST(VexaScore, OneOnlyWhenEveryDeviceHasAllElevenKeys) {
  struct Case {
    const char* what;
    DevicePropertySet set;
    int score;
  };
  const Case cases[] = {
      {"complete", cameraSet(kCam), 1},
      {"empty", DevicePropertySet(), 0},
      {"without gain_auto", cameraSet(kCam, "gain_auto"), 0},
      {"without pano_blending_enabled", cameraSet(kCam, "pano_blending_enabled"), 0},
      {"two complete devices", joined({cameraSet(kCam), cameraSet(kCam2)}), 1},
      {"second device incomplete", joined({cameraSet(kCam), cameraSet(kCam2, "exposure")}), 0},
      {"one key only", DevicePropertySet{{makeProperty(kCam, "exposure")}}, 0},
  };
  // Each case streams its `what` on failure, so a wrong score names the set that caused it.
  for (const Case& c : cases) EXPECT_EQ(VexaDevicePropertyUI::score(c.set), c.score) << c.what;
}

// A form that records nothing; its factory scores by a fixed rule.
class PlainForm : public DevicePropertyUI {
 public:
  // The form ignores the set, so these factories test only how a form is chosen, not how it binds.
  PlainForm(QWidget* parent, const DevicePropertySet&) : DevicePropertyUI(parent) {}
};

// Wraps a score callable in a dispatch and makes a PlainForm factory. The factory stays registered
// only while the returned pointer lives, which the check at the end of the test relies on.
template <class F>
std::unique_ptr<DevicePropertyUIFactory> factory(const char* name, F score) {
  return std::make_unique<DevicePropertyUIFactory_<PlainForm>>(
      name, makeDispatch1<int, const DevicePropertySet&>(std::move(score)));
}

// choose takes the highest score, skips negative scores, and breaks ties by name order. On an
// empty set "aaa-tie" and "vexa" both score 0, and "aaa-tie" sorts first. On cameraSet, "vexa"
// scores 1 and wins.
TEST(FactoryChoice, HighestScoreWinsAndTheFirstByNameWinsTies) {
  EXPECT_EQ(DevicePropertyUIFactory::choose(DevicePropertySet()), "vexa") << "a score of 0 is still chosen";
  EXPECT_EQ(DevicePropertyUIFactory::choose(cameraSet(kCam)), "vexa");
  {
    // Each temporary factory lives only in its own block, so later choices see the registry
    // without it.
    auto never = factory("aaa-never", [](const DevicePropertySet&) { return -1; });
    EXPECT_EQ(DevicePropertyUIFactory::choose(DevicePropertySet()), "vexa") << "a negative score is never chosen";
  }
  {
    auto tie = factory("aaa-tie", [](const DevicePropertySet&) { return 0; });
    EXPECT_EQ(DevicePropertyUIFactory::choose(DevicePropertySet()), "aaa-tie") << "ties go to the first by name";
    EXPECT_EQ(DevicePropertyUIFactory::choose(cameraSet(kCam)), "vexa");
  }
  {
    // This factory scores 2 when an "exposure" key is present, which beats vexa's 1 even though it
    // sorts last. On an empty set it scores 0, ties vexa, and "vexa" sorts first.
    auto better = factory("zzz-better", [](const DevicePropertySet& s) { return s.find("exposure") ? 2 : 0; });
    EXPECT_EQ(DevicePropertyUIFactory::choose(cameraSet(kCam)), "zzz-better");
    EXPECT_EQ(DevicePropertyUIFactory::choose(DevicePropertySet()), "vexa");
  }
  EXPECT_EQ(DevicePropertyUIFactory::find("zzz-better"), nullptr) << "a destroyed factory leaves the registry";
}

TEST(VexaForm, BindsEachWidgetToItsProperty) {
  // The values are set before the form is built, so the checks below see what the constructor read
  // in.
  DevicePropertySet set = cameraSet(kCam);
  auto prop = [&](const char* key) { return *set.find(key); };
  prop("exposure_min").intValue.set(1);
  prop("exposure_max").intValue.set(480);
  prop("exposure").intValue.set(200);
  prop("gain_min").intValue.set(1);
  prop("gain_max").intValue.set(64);
  prop("gain").intValue.set(16);
  prop("exposure_auto").flagValue.set(true);
  prop("pano_blending_enabled").flagValue.set(true);

  VexaDevicePropertyUI form(nullptr, set);
  EXPECT_EQ(form.objectName(), "VexaDevicePropertyUI");
  EXPECT_EQ(form.size(), QSize(440, 230));
  auto* exposure = form.findChild<QSlider*>("exposure_slider");
  auto* exposureLabel = form.findChild<QLabel*>("exposure_label");
  auto* gain = form.findChild<QSlider*>("gain_slider");
  auto* autoExposure = form.findChild<QCheckBox*>("auto_exposure_checkbox");
  auto* autoGain = form.findChild<QCheckBox*>("auto_gain_checkbox");
  auto* blending = form.findChild<QCheckBox*>("pano_blending_checkbox");
  ASSERT_TRUE(exposure && exposureLabel && gain && autoExposure && autoGain && blending);
  EXPECT_EQ(exposureLabel->text(), "Exposure:");
  EXPECT_EQ(form.findChild<QLabel*>("gain_label")->text(), "Gain:");
  EXPECT_EQ(autoExposure->text(), "Auto");
  EXPECT_EQ(blending->text(), "Enable Blending");

  // Values in, ranges from the min and max keys.
  EXPECT_EQ(exposure->minimum(), 1);
  EXPECT_EQ(exposure->maximum(), 480);
  EXPECT_EQ(exposure->value(), 200);
  EXPECT_EQ(gain->maximum(), 64);
  EXPECT_EQ(gain->value(), 16);
  EXPECT_TRUE(autoExposure->isChecked());
  EXPECT_FALSE(autoGain->isChecked());
  EXPECT_TRUE(blending->isChecked());

  // A slider is enabled exactly while its automatic mode is off.
  EXPECT_FALSE(exposure->isEnabled());
  EXPECT_FALSE(exposureLabel->isEnabled());
  EXPECT_TRUE(gain->isEnabled());
  // The flag changes after construction, so this shows the form follows later updates and not just
  // initial values.
  prop("gain_auto").flagValue.set(true);
  EXPECT_FALSE(gain->isEnabled());
  autoExposure->click();
  EXPECT_FALSE(prop("exposure_auto").flagValue.value());
  EXPECT_TRUE(exposure->isEnabled());

  // User input out.
  exposure->setValue(321);
  EXPECT_EQ(prop("exposure").intValue.value(), 321);
  blending->click();
  EXPECT_FALSE(prop("pano_blending_enabled").flagValue.value());
  // The device reporting another value moves the widget.
  prop("gain").intValue.set(40);
  EXPECT_EQ(gain->value(), 40);
}

// With no properties the widgets still exist, but input has nowhere to go. setValue and the click
// must not fail, and the slider is enabled afterwards.
TEST(VexaForm, AnEmptySetLeavesTheWidgetsUnbound) {
  VexaDevicePropertyUI form(nullptr, DevicePropertySet());
  auto* exposure = form.findChild<QSlider*>("exposure_slider");
  ASSERT_TRUE(exposure);
  exposure->setValue(5);  // nothing to write, nothing breaks
  form.findChild<QCheckBox*>("auto_exposure_checkbox")->click();
  EXPECT_TRUE(exposure->isEnabled());
}

// QPointer turns null once a form is deleted, which is how the test tells a rebuild from a kept
// form.
TEST(PropertiesWidget, RebuildsTheFormOnlyWhenTheSetReallyChanges) {
  auto set = makeValueFuture(cameraSet(kCam));
  DevicePropertiesWidget popup(set);
  QPointer<DevicePropertyUI> first = popup.form();
  ASSERT_TRUE(first);
  EXPECT_EQ(popup.factoryName(), "vexa");
  EXPECT_NE(dynamic_cast<VexaDevicePropertyUI*>(first.data()), nullptr);
  EXPECT_EQ(popup.size(), first->size());

  // forceValue notifies with the identical set, which must not rebuild.
  set.impl()->forceValue(set.value());  // the same set notifies again
  EXPECT_EQ(popup.form(), first.data()) << "same factory, devices and futures: the form stays";

  // Same device and keys but fresh futures still counts as a change, so the form is rebuilt.
  set.set(cameraSet(kCam));  // the camera opened again: same device, new futures
  EXPECT_TRUE(first.isNull());
  QPointer<DevicePropertyUI> second = popup.form();
  ASSERT_TRUE(second);

  set.set(joined({cameraSet(kCam), cameraSet(kCam2)}));
  EXPECT_TRUE(second.isNull()) << "another device list: a new form";
  EXPECT_TRUE(popup.form());
}

// With no value in the future, the widget scores an empty set. "vexa" wins on its score of 0, and
// its form binds to nothing.
TEST(PropertiesWidget, AFutureWithoutValueCountsAsAnEmptySet) {
  auto set = makeValueFuture<DevicePropertySet>();
  DevicePropertiesWidget popup(set);
  EXPECT_TRUE(popup.form()) << "the registered form, bound to nothing";
  EXPECT_EQ(popup.factoryName(), "vexa");
}

}  // namespace
