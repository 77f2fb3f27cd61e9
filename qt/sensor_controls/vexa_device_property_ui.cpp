/*
 * Builds the "vexa" property form from its designer layout and binds each widget to the future of
 * its key in the set. Exposure and gain each get an auto-mode checkbox and a slider with spin box.
 * The slider's range comes from the "_min" and "_max" keys, and it is enabled only while auto mode
 * is off. A grid row follows for each sensor found in the set. The blending checkbox is disabled
 * while a take is recording. The static factory registers the form, and score decides when the
 * popup picks it.
 */
#include "qt/sensor_controls/vexa_device_property_ui.h"

#include <QGridLayout>
#include <set>
#include <string>

#include "core/async/function_future.h"
#include "core/camera/sensor_units.h"
#include "qt/bind/uibind_checkbox.h"
#include "qt/bind/uibind_int_slider.h"
#include "qt/bind/uifunc.h"
#include "qt/record/record_control.h"
#include "qt/sensor_controls/sensor_unit_spin_box.h"
#include "ui_vexa_device_property_ui.h"

using DeviceInterfaces::DeviceProperty;
using DeviceInterfaces::DevicePropertySet;

namespace {

// Every device in a set must carry all eleven of these keys for score to return 1.
constexpr const char* kKeys[] = {"exposure",      "exposure_min",        "exposure_max", "exposure_auto_supported",
                                  "exposure_auto", "gain",                "gain_min",     "gain_max",
                                  "gain_auto_supported", "gain_auto",     "pano_blending_enabled"};

// A static factory object that registers "vexa" at start-up, scored by
// VexaDevicePropertyUI::score.
DevicePropertyUIFactory_<VexaDevicePropertyUI> vexaFactory(
    "vexa", makeDispatch1<int, const DevicePropertySet&>(&VexaDevicePropertyUI::score));

// The futures of one key; empty handles when the set lacks it.
Future_<int> intOf(const DevicePropertySet& set, const char* key) {
  const DeviceProperty* p = set.find(key);
  // An empty handle tests false, which callers use to leave the matching widget unbound.
  return p ? Future_<int>(p->intValue) : Future_<int>();
}
Future_<bool> flagOf(const DevicePropertySet& set, const char* key) {
  const DeviceProperty* p = set.find(key);
  return p ? Future_<bool>(p->flagValue) : Future_<bool>();
}

// True while `flag` is false: a slider is moved by hand only while its
// automatic mode is off.
Future_<bool> notFuture(const Future_<bool>& flag) {
  // An absent flag gives an absent result rather than a constant true.
  if (!flag) return Future_<bool>();
  // A flag that is not ready counts as false, so the result is true and the slider stays editable
  // until the camera reports auto mode.
  return functionFuture({flag}, [flag]() { return !(flag.isReady() && flag.value()); });
}

// "6.02 dB (×2.00)": the rows have room for the factor as well.
std::string gainWithFactor(int code) {
  return sensor_units::gainText(code) + " (" + sensor_units::gainTimesText(code) + ")";
}

}  // namespace

VexaDevicePropertyUI::VexaDevicePropertyUI(QWidget* parent, const DevicePropertySet& set)
    : DevicePropertyUI(parent), ui_(std::make_unique<Ui_VexaDevicePropertyUI>()) {
  ui_->setupUi(this);
  auto bindCheckBox = [](QCheckBox* box, const Future_<bool>& value) {
    if (value) new UIBindBoolCheckBox(box, value);
  };
  // The number next to a slider moves with it and is read-only (disabled)
  // while the camera chooses the value.
  auto bindSlider = [&](QLabel* label, QSpinBox* spinBox, QSlider* slider, const char* key, const char* autoKey) {
    Future_<int> value = intOf(set, key);
    // Without the value key the whole slider row stays unbound. Missing "_min", "_max" or auto
    // keys only pass empty futures; for example, "gain" looks up "gain_min" and "gain_max".
    if (!value) return;
    const std::string k = key;
    new UIBindIntSlider(label, spinBox, slider, notFuture(flagOf(set, autoKey)), intOf(set, (k + "_min").c_str()),
                        intOf(set, (k + "_max").c_str()), value);
  };
  // The spin boxes hold register values but show and parse milliseconds and dB through
  // sensor_units.
  ui_->exposure_spinbox->setUnits(sensor_units::exposureText, sensor_units::parseExposure);
  ui_->gain_spinbox->setUnits(sensor_units::gainText, sensor_units::parseGain);
  bindCheckBox(ui_->auto_exposure_checkbox, flagOf(set, "exposure_auto"));
  bindSlider(ui_->exposure_label, ui_->exposure_spinbox, ui_->exposure_slider, "exposure", "exposure_auto");
  bindCheckBox(ui_->auto_gain_checkbox, flagOf(set, "gain_auto"));
  bindSlider(ui_->gain_label, ui_->gain_spinbox, ui_->gain_slider, "gain", "gain_auto");
  addSensorRows(set);
  // Blending changes the panorama's width: a take's frames keep one shape.
  Future_<bool> recording = RecordControl::instance().recording();
  // The blending checkbox is editable only while no take is recording.
  if (Future_<bool> blending = flagOf(set, "pano_blending_enabled"))
    new UIBindBoolCheckBox(ui_->pano_blending_checkbox, blending, notFuture(recording));
  QCheckBox* box = ui_->pano_blending_checkbox;
  // Sets the tooltip that explains why blending is locked during a take, and clears it otherwise.
  uiFunc(box, recording, [box, recording] {
    box->setToolTip(recording.value() ? QStringLiteral("Stop the take to change blending") : QString());
  });
}

VexaDevicePropertyUI::~VexaDevicePropertyUI() = default;

void VexaDevicePropertyUI::addSensorRows(const DevicePropertySet& set) {
  QGridLayout* grid = ui_->sensors_layout;
  int row = 0;
  // Column 0 is left-aligned and the value columns are right-aligned. Each label gets the given
  // object name so it can be found by name.
  auto cell = [&](int column, const QString& text, const QString& name = QString()) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    if (column > 0) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, row, column);
    return label;
  };
  // A value shown in the operator's unit, or "-" until the sensor answers.
  auto follow = [](QLabel* label, const Future_<int>& value, std::string (*text)(int)) {
    if (!value) return;
    uiFunc(label, value, [label, value, text] {
      label->setText(value.isReady() ? QString::fromStdString(text(value.value())) : QStringLiteral("-"));
    });
  };
  // Scans sensors 0, 1, 2 and so on until a prefix has neither key. The header row is added only
  // when a first sensor exists, so five sensors give a header row plus rows numbered 1 to 5.
  for (int k = 0;; ++k) {
    const std::string prefix = DeviceInterfaces::sensorKeyPrefix(k);
    const Future_<int> exposure = intOf(set, (prefix + "exposure").c_str());
    const Future_<int> gain = intOf(set, (prefix + "gain").c_str());
    if (!exposure && !gain) break;
    if (row == 0) {
      cell(0, QStringLiteral("Sensor"));
      cell(1, QStringLiteral("Exposure"));
      cell(2, QStringLiteral("Gain"));
      ++row;
    }
    // Value labels are named from the sensor's key prefix, for example prefix + "exposure_value".
    const QString name = QString::fromStdString(prefix);
    cell(0, QString::number(k + 1));
    follow(cell(1, QStringLiteral("-"), name + "exposure_value"), exposure, sensor_units::exposureText);
    follow(cell(2, QStringLiteral("-"), name + "gain_value"), gain, gainWithFactor);
    ++row;
  }
}

int VexaDevicePropertyUI::score(const DevicePropertySet& set) {
  const std::vector<std::string> devices = propertySetDevices(set);
  if (devices.empty()) return 0;
  // A set that spans two devices scores 1 only if both devices carry all eleven keys.
  for (const std::string& device : devices) {
    std::set<std::string> keys;
    for (const DeviceProperty& p : set.properties)
      if (p.device == device) keys.insert(p.key);
    for (const char* key : kKeys)
      if (!keys.count(key)) return 0;
  }
  return 1;
}
