#pragma once
// The sensor controls form of the five-sensor camera: exposure and gain
// sliders with their values in milliseconds and dB (editable, in the
// sensor's own steps) and their automatic modes, the blending switch, and
// one read-only row per sensor with what that sensor reports. Each widget
// is bound to the property of its key in the set; a key the set lacks
// leaves its widget unbound. Registered as the property form "vexa". Main
// thread only.

#include <memory>

#include "qt/sensor_controls/device_property_ui.h"

class Ui_VexaDevicePropertyUI;

class VexaDevicePropertyUI : public DevicePropertyUI {
  Q_OBJECT

 public:
  VexaDevicePropertyUI(QWidget* parent, const DeviceInterfaces::DevicePropertySet& set);
  ~VexaDevicePropertyUI() override;

  // 1 when every device of the set has all eleven keys of the camera's
  // property set, else 0 (also for an empty set).
  static int score(const DeviceInterfaces::DevicePropertySet& set);

 private:
  // One row per sensor whose "sensor<n>_" keys the set has.
  void addSensorRows(const DeviceInterfaces::DevicePropertySet& set);

  std::unique_ptr<Ui_VexaDevicePropertyUI> ui_;
};
